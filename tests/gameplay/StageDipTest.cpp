/*
 * Checks that a scoring landing lowers the drawn parts of the stage and the frog together while
 * the stage itself stays put. The tests note the rest positions before the jump, land, and then
 * either follow the dip to its end or cut it short with a second jump. In both cases the looks
 * must return to exactly the noted positions, so that no offset is left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/effects/StageDip.h"
#include "tests/gameplay/GameSceneFixture.h"

namespace frogjump::gameplay::testing {
namespace {

class StageDipTest : public GameSceneTest {
  protected:
    static Transform& LookOf(const Stage& stage) {
        return *stage.collider->GetTransform().Find("Look");
    }
    Transform& FrogBody() const { return *FrogObject().GetTransform().Find("Body"); }

    // Does not wait for the landing; callers step until "succeed" themselves.
    void AimAtNextStage() {
        Vector3 offset = StagePosition(*StageManager::NextStage()) - FrogPosition();
        offset.y = 0;
        HoldAndRelease(FramesFor(offset.Magnitude()));
    }
};

TEST_F(StageDipTest, TheLandedStagesLookGivesUnderTheFrogAndComesBackWhileItsColliderStays) {
    Stage& target = *StageManager::NextStage();
    Transform& look = LookOf(target);
    Transform& body = FrogBody();
    const Vector3 lookRest = look.LocalPosition();
    const Vector3 bodyRest = body.LocalPosition();
    const Vector3 place = target.GetTransform().Position();

    AimAtNextStage();
    ASSERT_TRUE(StepUntil([&] { return Count("succeed") > 0; }, 3));
    float deepestLook = 0;
    float deepestBody = 0;
    // Runs 0.1 s past the dip, so the checks after the loop see the looks at rest.
    for (int frame = 0; frame * FrameSeconds() < StageDip::SECONDS + 0.1f; ++frame) {
        StepFrames(1);
        deepestLook = std::min(deepestLook, look.LocalPosition().y - lookRest.y);
        deepestBody = std::min(deepestBody, body.LocalPosition().y - bodyRest.y);
        // Checked on each frame, since a stage that moved and came back would pass a check at the
        // end.
        ASSERT_EQ(target.GetTransform().Position(), place);
    }

    // Both sink by the same depth, which keeps the frog drawn on the stage's top.
    EXPECT_NEAR(deepestLook, -StageDip::DEPTH, 0.01f);
    EXPECT_NEAR(deepestBody, -StageDip::DEPTH, 0.01f);
    EXPECT_EQ(look.LocalPosition(), lookRest);
    EXPECT_EQ(body.LocalPosition(), bodyRest);
}

// A quick jump off a stage still dipping: the frog's look must leave with its collider.
TEST_F(StageDipTest, AJumpDuringTheDipPutsEveryLookBackAtOnce) {
    Stage& target = *StageManager::NextStage();
    const Vector3 lookRest = LookOf(target).LocalPosition();
    const Vector3 bodyRest = FrogBody().LocalPosition();
    AimAtNextStage();
    ASSERT_TRUE(StepUntil([&] { return Count("succeed") > 0; }, 3));
    StepFrames(3);
    // Proves that the dip is under way; otherwise the final checks would pass without anything
    // having been put back.
    ASSERT_LT(LookOf(target).LocalPosition().y, lookRest.y);

    driver.Press();
    StepFrames(1);
    driver.Release();
    StepFrames(1);

    // The aimed jump was the first start, so a second one shows that the short press really
    // jumped.
    ASSERT_EQ(Count("start"), 2);
    EXPECT_EQ(LookOf(target).LocalPosition(), lookRest);
    EXPECT_EQ(FrogBody().LocalPosition(), bodyRest);
}

}  // namespace
}  // namespace frogjump::gameplay::testing
