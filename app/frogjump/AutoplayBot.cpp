#include "app/frogjump/AutoplayBot.h"

#include <algorithm>
#include <cmath>

#include "gameplay/Frog.h"
#include "gameplay/JumpCharge.h"
#include "gameplay/Score.h"
#include "gameplay/StageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "scenes/GameScene.h"

namespace frogjump::app {

using namespace platform;
using gameplay::Frog;
using gameplay::StageManager;

namespace {

constexpr float FRAME = HeadlessDriver::DEFAULT_FRAME_SECONDS;
// Longer than any flight or fall the course allows.
constexpr int OUTCOME_FRAMES = 600;
constexpr int SETTLE_FRAMES = 120;
constexpr int FALL_FRAMES = 60;
// How far past the edge of the current stage a deliberate miss comes down.
constexpr float MISS_CLEARANCE = 0.05f;

Vector3 Horizontal(Vector3 v) {
    return {v.x, 0, v.z};
}

// Half the extent of an object's box along a horizontal unit direction.
float HalfExtentAlong(const GameObject& object, Vector3 direction) {
    const auto* box = object.GetComponent<BoxCollider>();
    Vector3 size = Vector3::Scale(box->Size(), object.GetTransform().LossyScale());
    return (std::abs(direction.x) * size.x + std::abs(direction.z) * size.z) / 2;
}

}  // namespace

AutoplayBot::AutoplayBot(HeadlessDriver& driver) : _driver(driver) {
    Frog::JumpSucceed.Add(this, &AutoplayBot::OnFrogJumpSucceed);
    Frog::JumpSame.Add(this, &AutoplayBot::OnFrogJumpSame);
    Frog::JumpFail.Add(this, &AutoplayBot::OnFrogJumpFail);
}

AutoplayBot::~AutoplayBot() {
    Frog::JumpSucceed.Remove(this, &AutoplayBot::OnFrogJumpSucceed);
    Frog::JumpSame.Remove(this, &AutoplayBot::OnFrogJumpSame);
    Frog::JumpFail.Remove(this, &AutoplayBot::OnFrogJumpFail);
}

void AutoplayBot::OnFrogJumpSucceed(Object*, const EventArgs*) {
    _outcome = Outcome::Succeed;
}

void AutoplayBot::OnFrogJumpSame(Object*, const EventArgs*) {
    _outcome = Outcome::Same;
}

void AutoplayBot::OnFrogJumpFail(Object*, const EventArgs*) {
    _outcome = Outcome::Fail;
}

RunResult AutoplayBot::PlayRun(const RunPlan& plan,
                               const std::function<void(const Landing&)>& onLanding) {
    SceneManager::LoadScene(scenes::GAME_SCENE);
    // The load happens at the end of this frame; the scene starts in the next.
    _driver.StepFrames(2, FRAME);
    return PlayLoadedRun(plan, onLanding);
}

RunResult AutoplayBot::PlayLoadedRun(const RunPlan& plan,
                                     const std::function<void(const Landing&)>& onLanding) {
    GameObject* frog = GameObject::Find("Frog");
    Settle(*frog);
    RunResult run;
    // Jumps back onto the current stage do not count as landings; they are bounded too.
    while (run.landings < plan.maxLandings && run.jumps < 2 * plan.maxLandings + 10) {
        bool miss = plan.missAfter && run.landings >= *plan.missAfter;
        Vector3 direction;
        float distance = AimDistance(*frog, miss, direction);
        float charge = Jump(HoldFrames(*frog, distance, miss));
        // Only what follows the release decides the turn.
        _outcome = Outcome::None;
        ++run.jumps;
        Outcome outcome = AwaitOutcome();
        if (outcome == Outcome::None) {
            run.stuck = true;
            break;
        }
        if (outcome == Outcome::Succeed) {
            Settle(*frog);
            ++run.landings;
            Vector3 stage = StageManager::CurrentStage()->collider->GetTransform().Position();
            float offCentre = Horizontal(stage - frog->GetTransform().Position()).Magnitude();
            onLanding(Landing{run.landings, charge, stage, offCentre});
        }
        // A landing on the side of a stage may still slide off into the fall volume.
        if (_outcome == Outcome::Fail) {
            run.fell = true;
            int scoreAtFall = gameplay::Score::Instance().Value();
            _driver.StepFrames(FALL_FRAMES, FRAME);
            run.scoredAfterFall = gameplay::Score::Instance().Value() != scoreAtFall;
            break;
        }
    }
    run.score = gameplay::Score::Instance().Value();
    return run;
}

float AutoplayBot::AimDistance(const GameObject& frog, bool miss, Vector3& direction) const {
    Vector3 position = frog.GetTransform().Position();
    const GameObject& next = StageManager::NextStage()->collider->GetGameObject();
    Vector3 toNext = Horizontal(next.GetTransform().Position() - position);
    direction = toNext.Normalized();
    if (!miss) {
        return toNext.Magnitude();
    }
    // Just past the far edge of the current stage, short of the next one: the frog drops into
    // the gap between them.
    const GameObject& current = StageManager::CurrentStage()->collider->GetGameObject();
    float toCurrentEdge = Vector3::Dot(current.GetTransform().Position() - position, direction) +
                          HalfExtentAlong(current, direction);
    return toCurrentEdge + HalfExtentAlong(frog, direction) + MISS_CLEARANCE;
}

int AutoplayBot::HoldFrames(const GameObject& frog, float distance, bool atLeast) const {
    float charge = gameplay::ChargeForDistance(
        distance, frog.GetComponent<Frog>()->factor, frog.GetComponent<Rigidbody>()->Mass(),
        -Runtime::Current().GetPhysics().Gravity().y, Runtime::FIXED_STEP_SECONDS);
    // The input measures twice the time held.
    float frames = charge / (2 * FRAME);
    return std::clamp(static_cast<int>(atLeast ? std::ceil(frames) : std::lround(frames)), 1,
                      static_cast<int>(1 / FRAME));
}

float AutoplayBot::Jump(int frames) {
    _driver.Press();
    _driver.StepFrames(frames, FRAME);
    _driver.Release();
    _driver.Step(FRAME);
    return 2 * frames * FRAME;
}

AutoplayBot::Outcome AutoplayBot::AwaitOutcome() {
    for (int i = 0; i < OUTCOME_FRAMES && _outcome == Outcome::None; ++i) {
        _driver.Step(FRAME);
    }
    return _outcome;
}

void AutoplayBot::Settle(const GameObject& frog) {
    const auto* body = frog.GetComponent<Rigidbody>();
    for (int i = 0; i < SETTLE_FRAMES && (i < 3 || body->Velocity().Magnitude() > 0.01f); ++i) {
        _driver.Step(FRAME);
    }
}

}  // namespace frogjump::app
