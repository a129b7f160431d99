/*
 * Checks how the stage manager lays out the course, by recording its spawn events. Start seeds the
 * random generator, builds a first stage and a manager, and runs one frame, in which the opening
 * spawn is announced. Succeed then raises the frog's success event, and one more spawn follows per
 * success. OnSpawn stores a snapshot of each in spawns, which the tests compare afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gameplay/Frog.h"
#include "gameplay/StageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "scenes/GameScene.h"

namespace frogjump::gameplay::testing {
namespace {

using namespace platform;

// A stage manager on the game's stage templates, without a frog: successes are announced by
// raising the frog's event directly.
class StageManagerTest : public ::testing::Test {
  protected:
    // Positions and side, the new stage's x scale, are copied while the event is raised. The last
    // field is a plain pointer to whatever NextStage returned at that moment.
    struct Spawn {
        Vector3 from;
        Vector3 to;
        float side;
        Stage* nextDuringSpawn;
    };

    // Runs after the members are built, so the runtime exists by the time the stage templates are
    // registered. Start needs them when it loads templates by path.
    StageManagerTest() { scenes::RegisterGameScene(); }
    // The event is static and outlives the fixture. Without the removal it would keep a handler
    // bound to a destroyed test.
    ~StageManagerTest() override {
        StageManager::StageSpawn.Remove(this, &StageManagerTest::OnSpawn);
    }

    // Seeding comes first, so that the opening spawn already draws from the given seed. Passing
    // false for withTemplates leaves the manager's template list empty.
    StageManager& Start(uint32_t seed, bool withTemplates = true) {
        Random::InitState(seed);
        GameObject& first = Instantiate(scenes::LARGE_STAGE_PATH);
        GameObject& object = GameObject::Create("GameManager");
        auto& manager = object.AddComponent<StageManager>();
        manager.firstStage = first.GetComponent<Stage>();
        if (withTemplates) {
            for (const char* path : {scenes::SMALL_STAGE_PATH, scenes::LARGE_STAGE_PATH}) {
                manager.stagePrefabs.emplace_back(
                    Resources::LoadTemplate(path).GetComponent<Stage>());
            }
        }
        // A test may call Start twice. Removing first keeps a single subscription, so a spawn is
        // not recorded twice.
        StageManager::StageSpawn.Remove(this, &StageManagerTest::OnSpawn);
        StageManager::StageSpawn.Add(this, &StageManagerTest::OnSpawn);
        // The handler must be in place before this frame, because the opening spawn is announced
        // during it.
        driver.Step();
        return manager;
    }

    static GameObject& Instantiate(const char* path) {
        return GameObject::Instantiate(Resources::LoadTemplate(path));
    }

    void Succeed(int times) {
        for (int i = 0; i < times; ++i) {
            Frog::JumpSucceed.Raise(nullptr, nullptr);
        }
    }

    // The argument is dereferenced and cast unchecked, so this may be subscribed to the spawn
    // event alone.
    void OnSpawn(Object*, const EventArgs* e) {
        const auto& spawn = static_cast<const StageManager::StageSpawnEventArgs&>(*e);
        spawns.push_back({spawn.currentStage->GetTransform().Position(),
                          spawn.stage->GetTransform().Position(),
                          spawn.stage->GetTransform().LocalScale().x, StageManager::NextStage()});
    }

    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
    std::vector<Spawn> spawns;
};

TEST_F(StageManagerTest, EachStageLiesTwoToFiveUnitsOnAlongXOrZAtTheSameHeight) {
    Start(7);
    // The opening spawn and 59 successes make 60.
    Succeed(59);

    ASSERT_EQ(spawns.size(), 60u);
    int alongX = 0;
    int small = 0;
    for (size_t i = 0; i < spawns.size(); ++i) {
        Vector3 step = spawns[i].to - spawns[i].from;
        EXPECT_EQ(step.y, 0);
        // Comparing the two tests with != works as an exclusive or: exactly one of x and z may
        // change.
        EXPECT_TRUE((step.x == 0) != (step.z == 0)) << "spawn " << i;
        // One of the two is zero, so the sum is the signed distance. A step of (0, 0, 3.4) gives
        // 3.4, while a step backwards of (-3, 0, 0) gives -3 and fails the lower bound.
        float distance = step.x + step.z;
        EXPECT_GE(distance, 2);
        EXPECT_LE(distance, 5);
        if (i > 0) {
            EXPECT_EQ(spawns[i].from, spawns[i - 1].to);  // measured from the landed-on stage
        }
        alongX += step.x != 0 ? 1 : 0;
        small += spawns[i].side < 1.2f ? 1 : 0;
    }
    // Both directions and both templates come up.
    EXPECT_GT(alongX, 10);
    // An even choice over 60 spawns gives about 30 with a standard deviation near 4, so the bounds
    // of 10 and 50 lie about five deviations out.
    EXPECT_LT(alongX, 50);
    EXPECT_GT(small, 10);
    EXPECT_LT(small, 50);
}

TEST_F(StageManagerTest, TheSameSeedLaysTheSameCourse) {
    Start(99);
    Succeed(9);
    std::vector<Spawn> firstCourse = spawns;
    spawns.clear();
    // The old manager has to go before the second Start, or two managers would answer the same
    // success events.
    Destroy(*GameObject::Find("GameManager"));
    driver.Step();

    Start(99);
    Succeed(9);

    ASSERT_EQ(spawns.size(), firstCourse.size());
    for (size_t i = 0; i < spawns.size(); ++i) {
        EXPECT_EQ(spawns[i].to, firstCourse[i].to);
        EXPECT_EQ(spawns[i].side, firstCourse[i].side);
    }
}

TEST_F(StageManagerTest, EqualMinimumAndMaximumPlaceEveryStageExactlyThatFar) {
    StageManager& manager = Start(3);
    manager.minDistance = 3;
    manager.maxDistance = 3;
    // Drops the opening spawn, which was placed before the distances were changed.
    spawns.clear();
    Succeed(10);
    for (const Spawn& spawn : spawns) {
        EXPECT_FLOAT_EQ((spawn.to - spawn.from).Magnitude(), 3);
    }
}

TEST_F(StageManagerTest, DuringASpawnNextStageIsNoneFirstAndThenTheLandedOnStage) {
    Start(5);
    Succeed(2);
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_EQ(spawns[0].nextDuringSpawn, nullptr);
    // After a success the landed-on stage is both current and (still) next while announcing.
    for (size_t i = 1; i < spawns.size(); ++i) {
        ASSERT_NE(spawns[i].nextDuringSpawn, nullptr);
        // The pointer is followed after both successes, so this also needs the landed-on stages to
        // be still alive.
        EXPECT_EQ(spawns[i].nextDuringSpawn->GetTransform().Position(), spawns[i].from);
    }
}

TEST_F(StageManagerTest, NoTemplatesIsReportedAndNothingIsSpawned) {
    Start(1, false);
    EXPECT_TRUE(spawns.empty());
    EXPECT_EQ(StageManager::NextStage(), nullptr);
    ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
    EXPECT_THAT(log.Texts(LogLevel::Error)[0], ::testing::HasSubstr("stagePrefabs"));
    // A success with no next stage must pass without a spawn as well.
    Succeed(1);
    EXPECT_TRUE(spawns.empty());
}

}  // namespace
}  // namespace frogjump::gameplay::testing
