/*
 * Checks two components that move an object after something else, by stepping a headless runtime
 * frame by frame and reading transforms. The camera test raises the stage-spawn event by hand with
 * two stages it built, then watches the camera close in on its target. The follower test reuses
 * the same fixture and runs once per parameter set, covering each choice of axes and the smoothed
 * mode.
 */
#include <gtest/gtest.h>

#include "gameplay/SKCamera.h"
#include "gameplay/StageManager.h"
#include "gameplay/TransformFollower.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/BoxCollider.h"

namespace frogjump::gameplay::testing {
namespace {

using namespace platform;

class CameraTest : public ::testing::Test {
  protected:
    // Builds a bare stage without loading a scene, so the collider has to be assigned by hand.
    Stage& StageAt(Vector3 position) {
        GameObject& object = GameObject::Create("Stage");
        object.GetTransform().SetPosition(position);
        auto& stage = object.AddComponent<Stage>();
        stage.collider = &object.AddComponent<BoxCollider>();
        return stage;
    }

    // Declared before the driver, which takes it by reference: members are built in this order and
    // destroyed in reverse.
    Runtime runtime;
    HeadlessDriver driver{runtime};
};

TEST_F(CameraTest, ASpawnTargetsTheMidpointOfBothStagesPlusTheOffsetAndTheCameraGlidesThere) {
    GameObject& object = GameObject::Create("Camera");
    auto& camera = object.AddComponent<SKCamera>();
    driver.Step();
    StageManager::StageSpawnEventArgs spawn;
    spawn.currentStage = &StageAt({0, 0, 0});
    spawn.stage = &StageAt({4, 0, 0});

    StageManager::StageSpawn.Raise(nullptr, &spawn);

    // The stages' midpoint is (2, 0, 0), so this target corresponds to an offset of (-4, 2.65,
    // -4).
    Vector3 target{-2, 2.65f, -4};
    EXPECT_EQ(camera.CurrentTarget(), target);
    float previousGap = (target - object.GetTransform().Position()).Magnitude();
    for (int frame = 0; frame < 240; ++frame) {
        driver.Step();
        float gap = (target - object.GetTransform().Position()).Magnitude();
        EXPECT_LE(gap, previousGap);  // closing in, never overshooting
        // Each gap becomes the limit for the next frame, and the last one is checked against the
        // final tolerance after the loop.
        previousGap = gap;
    }
    EXPECT_LT(previousGap, 1e-3f);
    // A destroyed camera no longer listens (a call on it would be reported by the sanitizer).
    Destroy(object);
    driver.Step();
    StageManager::StageSpawn.Raise(nullptr, &spawn);
}

// `expected` is read only when `isSmooth` is false; a smoothed case can leave it empty.
struct FollowCase {
    bool followX, followY, followZ, isSmooth;
    Vector3 expected;
};

class TransformFollowerTest : public CameraTest,
                              public ::testing::WithParamInterface<FollowCase> {};

TEST_P(TransformFollowerTest, FollowsTheChosenAxesOfTheTarget) {
    const FollowCase& param = GetParam();
    GameObject& leader = GameObject::Create("Leader");
    leader.GetTransform().SetPosition({5, 6, 7});
    GameObject& object = GameObject::Create("Follower");
    object.GetTransform().SetPosition({1, 2, 3});
    auto& follower = object.AddComponent<TransformFollower>();
    follower.target = &leader.GetTransform();
    follower.followX = param.followX;
    follower.followY = param.followY;
    follower.followZ = param.followZ;
    follower.isSmooth = param.isSmooth;
    follower.smoothTime = 100;  // irrelevant unless smooth

    driver.StepFrames(2);

    // Smoothing has no exact position to compare after two frames, so x must lie strictly between
    // its start, 1, and the leader's 5: it has moved but not arrived.
    if (param.isSmooth) {
        Vector3 position = object.GetTransform().Position();
        EXPECT_GT(position.x, 1);
        EXPECT_LT(position.x, 5);
    } else {
        EXPECT_EQ(object.GetTransform().Position(), param.expected);
    }
}

// An axis that is not followed keeps the follower's own coordinate: with y off, {1, 2, 3} goes to
// {5, 2, 7}.
INSTANTIATE_TEST_SUITE_P(Cases, TransformFollowerTest,
                         ::testing::Values(FollowCase{true, true, true, false, {5, 6, 7}},
                                           FollowCase{true, false, true, false, {5, 2, 7}},
                                           FollowCase{false, false, false, false, {1, 2, 3}},
                                           FollowCase{true, true, true, true, {}}));

}  // namespace
}  // namespace frogjump::gameplay::testing
