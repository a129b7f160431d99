#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gameplay/Frog.h"
#include "gameplay/JumpCharge.h"
#include "gameplay/StageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "scenes/GameScene.h"

namespace frogjump::gameplay::testing {

using namespace platform;

// The real "Game" scene, loaded into a fresh runtime with a seeded course, the frog standing on
// the first stage. Writes down the frog's events in the order they come.
class GameSceneTest : public ::testing::Test {
  protected:
    static constexpr uint32_t SEED = 20240611;

    void SetUp() override {
        Random::InitState(SEED);
        scenes::RegisterGameScene();
        Frog::JumpStart.Add(this, &GameSceneTest::OnJumpStart);
        Frog::JumpSame.Add(this, &GameSceneTest::OnJumpSame);
        Frog::JumpSucceed.Add(this, &GameSceneTest::OnJumpSucceed);
        Frog::JumpFail.Add(this, &GameSceneTest::OnJumpFail);
        SceneManager::LoadScene(scenes::GAME_SCENE);
        StepFrames(2);
        // The frog drops the few centimetres onto the first stage and comes to rest.
        StepSeconds(0.5f);
        events.clear();
    }

    void TearDown() override {
        Frog::JumpStart.Remove(this, &GameSceneTest::OnJumpStart);
        Frog::JumpSame.Remove(this, &GameSceneTest::OnJumpSame);
        Frog::JumpSucceed.Remove(this, &GameSceneTest::OnJumpSucceed);
        Frog::JumpFail.Remove(this, &GameSceneTest::OnJumpFail);
    }

    // The frame time every step uses.
    virtual float FrameSeconds() const { return HeadlessDriver::DEFAULT_FRAME_SECONDS; }

    void StepFrames(int frames) { driver.StepFrames(frames, FrameSeconds()); }
    void StepSeconds(float seconds) { driver.StepSeconds(seconds, FrameSeconds()); }
    // Steps until `done` holds or `seconds` have passed; whether it held.
    bool StepUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i * FrameSeconds() < seconds; ++i) {
            if (done()) {
                return true;
            }
            driver.Step(FrameSeconds());
        }
        return done();
    }

    GameObject& FrogObject() const { return *GameObject::Find("Frog"); }
    Frog& TheFrog() const { return *FrogObject().GetComponent<Frog>(); }
    Rigidbody& Body() const { return *FrogObject().GetComponent<Rigidbody>(); }
    Vector3 FrogPosition() const { return FrogObject().GetTransform().Position(); }
    static Vector3 StagePosition(const Stage& stage) {
        return stage.collider->GetTransform().Position();
    }
    static float HalfSide(const Stage& stage) {
        return stage.collider->GetTransform().LossyScale().x / 2;
    }

    // Horizontal unit vector from the current stage to the next.
    static Vector3 CourseDirection() {
        Vector3 step = StagePosition(*StageManager::NextStage()) -
                       StagePosition(*StageManager::CurrentStage());
        step.y = 0;
        return step.Normalized();
    }

    // Presses, holds for `frames` frames and releases: a charge of 2 * frames * frame time.
    void HoldAndRelease(int frames) {
        driver.Press();
        StepFrames(frames);
        driver.Release();
        StepFrames(1);
    }

    // Frames to hold for a flight of `distance`, as a player who knows the physics would.
    int FramesFor(float distance, bool roundUp = false) {
        float charge =
            ChargeForDistance(distance, TheFrog().factor, Body().Mass(),
                              -runtime.GetPhysics().Gravity().y, Runtime::FIXED_STEP_SECONDS);
        float frames = charge / (2 * FrameSeconds());
        return static_cast<int>(roundUp ? std::ceil(frames) : std::round(frames));
    }

    // A jump aimed at the centre of the next stage; waits for the landing.
    void JumpToNextStage() {
        Vector3 offset = StagePosition(*StageManager::NextStage()) - FrogPosition();
        offset.y = 0;
        int before = Count("succeed");
        HoldAndRelease(FramesFor(offset.Magnitude()));
        ASSERT_TRUE(StepUntil([&] { return Count("succeed") > before; }, 3));
        StepSeconds(0.5f);
    }

    // Drops the frog beside its stage into the fall volume; whether the fall came.
    bool DropIntoTheFallVolume() {
        Vector3 beside = FrogPosition() - Vector3{2, 0, 0};
        FrogObject().GetTransform().SetPosition({beside.x, 0.1f, beside.z});
        Body().SetVelocity(Vector3::Zero());
        return StepUntil([&] { return Count("fail") > 0; }, 1);
    }

    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
    std::vector<std::string> events;

  private:
    void OnJumpStart(Object*, const Frog::JumpEventArgs*) { events.push_back("start"); }
    void OnJumpSame(Object*, const EventArgs*) { events.push_back("same"); }
    void OnJumpSucceed(Object*, const EventArgs*) { events.push_back("succeed"); }
    void OnJumpFail(Object*, const EventArgs* e) {
        EXPECT_EQ(e, nullptr);
        events.push_back("fail");
    }
};

}  // namespace frogjump::gameplay::testing
