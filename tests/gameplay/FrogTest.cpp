#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gameplay/JumpDetector.h"
#include "gameplay/SKCamera.h"
#include "gameplay/Score.h"
#include "platform/ui/Text.h"
#include "tests/gameplay/GameSceneFixture.h"

namespace frogjump::gameplay::testing {
namespace {

using ::testing::ElementsAre;

class FrogTest : public GameSceneTest {};

TEST_F(FrogTest, JumpWithTheComputedChargeLandsOnTheNextStageAndSucceedsOnce) {
    Stage* first = StageManager::CurrentStage();
    Stage* second = StageManager::NextStage();

    JumpToNextStage();

    EXPECT_EQ(Count("start"), 1);
    EXPECT_EQ(Count("succeed"), 1);
    EXPECT_EQ(Count("fail"), 0);
    EXPECT_EQ(StageManager::CurrentStage(), second);
    ASSERT_NE(StageManager::NextStage(), nullptr);
    EXPECT_NE(StageManager::NextStage(), second);
    Vector3 onStage = FrogPosition() - StagePosition(*second);
    EXPECT_LT(std::hypot(onStage.x, onStage.z), HalfSide(*second));
    EXPECT_EQ(Score::Instance().Value(), 1);
    EXPECT_EQ(GameObject::Find("Score")->GetComponent<Text>()->text, "1 s");
    auto* detector = GameObject::Find("GameManager")->GetComponent<JumpDetector>();
    EXPECT_TRUE(detector->DetectionEnabled());
    EXPECT_EQ(detector->From(), first);
    EXPECT_EQ(detector->To(), second);
    EXPECT_TRUE(log.Contains(LogLevel::Information, "跳"));
    EXPECT_TRUE(log.Contains(LogLevel::Information, "成功着陆"));
    EXPECT_EQ(Body().Constraints(), RigidbodyConstraints::FreezeRotation);
}

TEST_F(FrogTest, ShortJumpFallsOnceOpensTheResultPanelAndInputStaysOff) {
    ASSERT_EQ(GameObject::Find("ResultPanel"), nullptr);
    Stage& current = *StageManager::CurrentStage();
    Vector3 direction = CourseDirection();
    // Just past the far edge of the current stage: into the gap before the next one.
    float toEdge =
        Vector3::Dot(StagePosition(current) - FrogPosition(), direction) + HalfSide(current);
    HoldAndRelease(FramesFor(toEdge + 0.25f, true));
    ASSERT_TRUE(StepUntil([&] { return Count("fail") > 0; }, 3));

    EXPECT_THAT(events, ElementsAre("start", "fail"));
    EXPECT_NE(GameObject::Find("ResultPanel"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Information, "Frog: OnTriggerEnter"));
    EXPECT_TRUE(log.Contains(LogLevel::Information, "掉下去"));
    EXPECT_TRUE(log.Contains(LogLevel::Information, "Ground: OnTriggerEnter"));
    EXPECT_EQ(Body().Constraints(), RigidbodyConstraints::None);

    HoldAndRelease(20);
    StepSeconds(1);
    EXPECT_EQ(Count("start"), 1);
    EXPECT_EQ(Count("fail"), 1);
    EXPECT_EQ(Score::Instance().Value(), 0);
}

// A frog that has not been given its fall volume (a scene still being put together) cannot tell
// the fall volume from any other trigger: entering one is no fall.
TEST_F(FrogTest, ATriggerEnteredWithoutAGroundSetIsNoFall) {
    TheFrog().ground = nullptr;
    Stage& current = *StageManager::CurrentStage();
    Vector3 direction = CourseDirection();
    float toEdge =
        Vector3::Dot(StagePosition(current) - FrogPosition(), direction) + HalfSide(current);
    HoldAndRelease(FramesFor(toEdge + 0.25f, true));
    ASSERT_TRUE(
        StepUntil([&] { return log.Contains(LogLevel::Information, "Frog: OnTriggerEnter"); }, 3));
    StepSeconds(1);

    EXPECT_EQ(Count("fail"), 0);
    EXPECT_FALSE(log.Contains(LogLevel::Information, "掉下去"));
    EXPECT_EQ(GameObject::Find("ResultPanel"), nullptr);
}

TEST_F(FrogTest, TouchingTheSideOfTheNextStageCountsAndSlidingOffThenEndsTheRun) {
    Stage& next = *StageManager::NextStage();
    Vector3 direction = CourseDirection();
    // Below the top of the next stage, above the fall volume, moving into its side.
    Vector3 beside = StagePosition(next) - direction * (HalfSide(next) + 0.25f);
    FrogObject().GetTransform().SetPosition({beside.x, 0.3f, beside.z});
    Body().SetVelocity(direction * 3);

    ASSERT_TRUE(StepUntil([&] { return Count("fail") > 0; }, 3));

    EXPECT_THAT(events, ElementsAre("succeed", "fail"));
    EXPECT_EQ(StageManager::CurrentStage(), &next);
    EXPECT_EQ(Score::Instance().Value(), 1);
}

// The first jump of the seeded course with this charge lands on the edge of the next stage and
// slides off into the fall volume.
TEST_F(FrogTest, ALandingThatSlidesOffEndsTheRunAndInputStaysOffAfterTheFall) {
    HoldAndRelease(24);
    ASSERT_TRUE(StepUntil([&] { return Count("fail") > 0; }, 3));
    ASSERT_THAT(events, ElementsAre("start", "succeed", "fail"));

    HoldAndRelease(20);
    StepSeconds(1);

    EXPECT_EQ(Count("start"), 1);
    EXPECT_EQ(Score::Instance().Value(), 1);
}

// Already inside the fall volume when it meets the side of the next stage: the run is over, so
// the touch is no landing.
TEST_F(FrogTest, TouchingTheNextStageAfterTheFallIsNoLanding) {
    Stage& next = *StageManager::NextStage();
    Vector3 direction = CourseDirection();
    Vector3 beside = StagePosition(next) - direction * (HalfSide(next) + 0.2f + 0.01f);
    FrogObject().GetTransform().SetPosition({beside.x, 0.2f, beside.z});
    Body().SetVelocity(direction * 3);

    StepSeconds(2);
    HoldAndRelease(20);
    StepSeconds(1);

    EXPECT_THAT(events, ElementsAre("fail"));
    EXPECT_EQ(StageManager::NextStage(), &next);
    EXPECT_EQ(Score::Instance().Value(), 0);
}

// The landing squash shrinks the frog's collider while it stands on the stage; the contact
// lasts through it, so no landing is announced twice.
TEST_F(FrogTest, SixtyLandingsAnnounceNoContactWithTheSameStage) {
    for (int landing = 0; landing < 60; ++landing) {
        JumpToNextStage();
    }
    EXPECT_EQ(Count("succeed"), 60);
    EXPECT_EQ(Count("same"), 0);
    EXPECT_EQ(Count("fail"), 0);
}

TEST_F(FrogTest, ContactWithAnOlderStageRaisesNothingAndFreesRotation) {
    Stage* first = StageManager::CurrentStage();
    JumpToNextStage();
    events.clear();
    log.Clear();

    Vector3 above = StagePosition(*first);
    FrogObject().GetTransform().SetPosition({above.x, 1.2f, above.z});
    Body().SetVelocity(Vector3::Zero());
    StepSeconds(1);

    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Information, "未知"));
    EXPECT_EQ(Body().Constraints(), RigidbodyConstraints::None);
}

struct OrientationCase {
    Vector3 toStage;
    bool turned;
    Vector3 direction;
};

class FrogOrientationTest : public GameSceneTest,
                            public ::testing::WithParamInterface<OrientationCase> {};

// The stage's collider lies at `toStage` from the frog: the frog faces along +x (turned 90
// degrees) only when the x part is the larger one, and jumps along the horizontal direction.
TEST_P(FrogOrientationTest, SpawnTurnsTheFrogAndSetsTheJumpDirection) {
    const OrientationCase& param = GetParam();
    GameObject& target = GameObject::Create("Target");
    target.GetTransform().SetPosition(FrogPosition() + param.toStage);
    auto& box = target.AddComponent<BoxCollider>();
    box.SetTrigger(true);
    auto& stage = target.AddComponent<Stage>();
    stage.collider = &box;
    StageManager::StageSpawnEventArgs spawn;
    spawn.stage = &stage;
    log.Clear();

    StageManager::StageSpawn.Raise(nullptr, &spawn);

    Quaternion expected =
        param.turned ? Quaternion::AngleAxis(90, Vector3::Up()) : Quaternion::Identity();
    EXPECT_EQ(FrogObject().GetTransform().LocalRotation(), expected);
    EXPECT_THAT(log.Texts(LogLevel::Information), ElementsAre("朝向", param.direction.ToString()));
    Vector3 before = Body().Velocity();
    TheFrog().Jump(1);
    Vector3 launch = (Body().Velocity() - before) / 3.0f;  // factor 3, mass 1, charge 1
    EXPECT_NEAR(launch.x, param.direction.x, 1e-4f);
    EXPECT_NEAR(launch.y, 1.5f, 1e-4f);
    EXPECT_NEAR(launch.z, param.direction.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrogOrientationTest,
    ::testing::Values(OrientationCase{{3, 0, 1}, true, Vector3{3, 0, 1}.Normalized()},
                      OrientationCase{{2, 5, 2}, false, Vector3{2, 0, 2}.Normalized()},
                      OrientationCase{{1, 0, 3}, false, Vector3{1, 0, 3}.Normalized()},
                      OrientationCase{{0, 4, 0}, false, Vector3::Zero()}));

TEST_F(FrogTest, StretchesToOnePointFiveForTwoSecondsAndReboundsToZeroPointSixSeven) {
    TheFrog().StopAllRoutines();  // as a press does, ending the effect of the first landing
    TheFrog().Jump(2);
    StepSeconds(0.1f);
    EXPECT_EQ(FrogObject().GetTransform().LocalScale(), (Vector3{1, 1.5f, 1}));

    // Dropped onto the next stage, still stretched.
    Vector3 over = StagePosition(*StageManager::NextStage());
    FrogObject().GetTransform().SetPosition({over.x, 0.8f, over.z});
    Body().SetVelocity(Vector3::Zero());
    ASSERT_TRUE(StepUntil([&] { return Count("succeed") > 0; }, 2));
    float lowest = 2;
    for (int frame = 0; frame < 30; ++frame) {
        StepFrames(1);
        lowest = std::min(lowest, FrogObject().GetTransform().LocalScale().y);
    }

    // The frames fall a little short of the turn between the two phases (0.12 s is 7.2
    // frames), so the lowest scale seen lies just above the rebound and never below it.
    EXPECT_NEAR(lowest, 0.67f, 0.03f);
    EXPECT_GE(lowest, 0.67f - 1e-4f);
    EXPECT_EQ(FrogObject().GetTransform().LocalScale(), Vector3::One());
}

TEST_F(FrogTest, DebugJumpGoesUpAndComesDownOnTheNextStage) {
    TheFrog().DebugJump(1.2f);
    ASSERT_TRUE(StepUntil([&] { return Count("succeed") > 0; }, 3));
    EXPECT_EQ(events.front(), "start");
    EXPECT_EQ(Score::Instance().Value(), 1);
}

TEST_F(FrogTest, TheSceneCameraCatchesTheFirstSpawnAndTheFallVolumeStaysUnderTheFrog) {
    auto* camera = GameObject::Find("Main Camera")->GetComponent<SKCamera>();
    Vector3 midpoint = Vector3::Lerp(StagePosition(*StageManager::CurrentStage()),
                                     StagePosition(*StageManager::NextStage()), 0.5f);
    EXPECT_EQ(camera->CurrentTarget(), midpoint + camera->offset);

    JumpToNextStage();
    Vector3 ground = GameObject::Find("Ground")->GetTransform().Position();
    EXPECT_EQ(ground.x, FrogPosition().x);
    EXPECT_EQ(ground.z, FrogPosition().z);
    EXPECT_LT(ground.y, 0);
}

}  // namespace
}  // namespace frogjump::gameplay::testing
