/*
 * Plays one course twice, each time in a fresh headless runtime: once with the four effect
 * components on the GameManager and once with them destroyed, then compares score, frog positions
 * and stage positions. The first run works out how long to hold each press from the distance to
 * the next stage and records it. The second run replays those recorded holds instead of aiming
 * again, so a difference in the traces comes from the effects and not from the input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gameplay/Frog.h"
#include "gameplay/JumpCharge.h"
#include "gameplay/Score.h"
#include "gameplay/StageManager.h"
#include "gameplay/effects/JumpSounds.h"
#include "gameplay/effects/ScorePopup.h"
#include "gameplay/effects/SinkBeforeResult.h"
#include "gameplay/effects/StageDip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "scenes/GameScene.h"

namespace frogjump::gameplay::testing {
namespace {

using namespace platform;

constexpr uint32_t COURSE_SEED = 20250102;
constexpr int JUMPS = 8;

// Where everything of the run stood after each jump.
struct RunTrace {
    // Frames each press was held, which is the input that a replay needs.
    std::vector<int> holds;
    std::vector<Vector3> frog;
    // Two entries per jump: the current stage, then the next one.
    std::vector<Vector3> stages;
    int score = 0;
};

// A missing stage is recorded as the zero vector, so the trace keeps two entries for each jump.
Vector3 ColliderPosition(const Stage* stage) {
    return stage ? stage->collider->GetTransform().Position() : Vector3::Zero();
}

// Plays a run in a runtime of its own: aimed jumps, or the holds of an earlier run when given.
RunTrace PlayRun(bool withEffects, const std::vector<int>& holds) {
    Runtime runtime;
    HeadlessDriver driver(runtime);
    // Seeding comes before the scene load, so random draws made while loading follow the same
    // sequence in both runs.
    Random::InitState(COURSE_SEED);
    scenes::RegisterGameScene();
    SceneManager::LoadScene(scenes::GAME_SCENE);
    driver.StepFrames(2);
    GameObject& manager = *GameObject::Find("GameManager");
    if (!withEffects) {
        Destroy(*manager.GetComponent<JumpSounds>());
        Destroy(*manager.GetComponent<StageDip>());
        Destroy(*manager.GetComponent<ScorePopup>());
        Destroy(*manager.GetComponent<SinkBeforeResult>());
    }
    driver.StepSeconds(0.5f);

    GameObject& frog = *GameObject::Find("Frog");
    RunTrace trace;
    for (int jump = 0; jump < JUMPS; ++jump) {
        int hold = 0;
        if (holds.empty()) {
            Vector3 offset =
                ColliderPosition(StageManager::NextStage()) - frog.GetTransform().Position();
            // Only the horizontal distance decides the charge.
            offset.y = 0;
            float charge =
                ChargeForDistance(offset.Magnitude(), frog.GetComponent<Frog>()->factor,
                                  frog.GetComponent<Rigidbody>()->Mass(),
                                  -runtime.GetPhysics().Gravity().y, Runtime::FIXED_STEP_SECONDS);
            // Charge grows by two per second held, so a charge of 0.5 needs 0.25 s, which is
            // divided by the frame length and rounded to the nearest whole frame.
            hold =
                static_cast<int>(std::lround(charge / (2 * HeadlessDriver::DEFAULT_FRAME_SECONDS)));
        } else {
            // A replay needs at least JUMPS holds, since at() throws past the end.
            hold = holds.at(static_cast<size_t>(jump));
        }
        driver.Press();
        driver.StepFrames(hold);
        driver.Release();
        driver.StepSeconds(1.5f);
        trace.holds.push_back(hold);
        trace.frog.push_back(frog.GetTransform().Position());
        trace.stages.push_back(ColliderPosition(StageManager::CurrentStage()));
        trace.stages.push_back(ColliderPosition(StageManager::NextStage()));
    }
    trace.score = Score::Instance().Value();
    return trace;
}

// The effects only look and sound: the same presses give the same run, to the last bit, with
// them and without them, as a replay of the run elsewhere must.
TEST(RunEffectsTest, TheSamePressesMakeTheSameRunWithAndWithoutTheEffects) {
    LogCapture log;
    RunTrace withEffects = PlayRun(true, {});
    RunTrace without = PlayRun(false, withEffects.holds);

    // Two runs that both failed at once would also match, so the first must have scored enough for
    // the comparison to mean something.
    ASSERT_GE(withEffects.score, 3);
    EXPECT_EQ(without.score, withEffects.score);
    EXPECT_EQ(without.frog, withEffects.frog);
    EXPECT_EQ(without.stages, withEffects.stages);
}

}  // namespace
}  // namespace frogjump::gameplay::testing
