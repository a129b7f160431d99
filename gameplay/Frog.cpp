/*
 * Turns a charge into an impulse and reports how the jump ends through class-level events. A stage
 * spawn sets the direction, Jump announces the start, pushes the body and starts the stretch, and
 * the next contact is judged by comparing the touched object with StageManager's next and current
 * stage. Collisions and triggers share _fallen, which silences both once it is set. The effects
 * run as routines that write the scale or position frame by frame.
 */
#include "gameplay/Frog.h"

#include <stdexcept>

#include "gameplay/StageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"

namespace frogjump::gameplay {

using namespace platform;

namespace {

// Whether `other` is the object of `stage`'s collider.
bool IsColliderObjectOf(const GameObject* other, const Stage* stage) {
    return other != nullptr && stage != nullptr && stage->collider &&
           other == &stage->collider->GetGameObject();
}

}  // namespace

void Frog::Awake() {
    // On waking, before anything starts, so that the first spawn is never missed.
    StageManager::StageSpawn.Add(this, &Frog::OnStageSpawn);
}

void Frog::OnDestroy() {
    // The event is static and outlives the frog, so the handler must not stay registered.
    StageManager::StageSpawn.Remove(this, &Frog::OnStageSpawn);
}

void Frog::Jump(float duration) {
    // Raised before the push, so handlers see the stages as they are at take-off, and InputManager
    // has input switched off by then.
    RaiseJumpStart();
    // Also takes back the free rotation that a contact with neither stage allows in
    // OnCollisionEnter.
    Body().SetConstraints(RigidbodyConstraints::FreezeRotation);
    Body().AddForce(GetForce(duration), ForceMode::Impulse);
    StartRoutine(JumpAnimationEffect(duration));
}

void Frog::DebugJump(float duration) {
    RaiseJumpStart();
    Body().SetConstraints(RigidbodyConstraints::FreezeRotation);
    Body().AddForce(Vector3{0, 1.5f, 0} * duration * factor, ForceMode::Impulse);
    StartRoutine(DebugJumpRoutine());
}

void Frog::RaiseJumpStart() {
    if (JumpStart.HasHandlers()) {
        JumpEventArgs args;
        args.from = StageManager::CurrentStage();
        args.to = StageManager::NextStage();
        // The record lives on the stack, so handlers must not keep the pointer.
        JumpStart.Raise(this, &args);
    }
}

Vector3 Frog::GetForce(float duration) const {
    // With direction (1, 0, 0), factor 3 and a charge of 1 the impulse is (3, 4.5, 0); the charge
    // scales height and distance alike.
    return (Vector3{0, 1.5f, 0} + _direction) * duration * factor;
}

void Frog::OnStageSpawn(Object*, const EventArgs* e) {
    const auto& spawn = static_cast<const StageManager::StageSpawnEventArgs&>(*e);
    if (!spawn.stage || !spawn.stage->collider) {
        return;
    }
    Vector3 toStage = spawn.stage->collider->GetTransform().Position() - GetTransform().Position();
    // Height is dropped before normalizing, so the direction is level and the distance to the
    // stage does not affect the strength of the jump.
    toStage.y = 0;
    Orient(toStage.Normalized());
}

void Frog::Orient(Vector3 orientation) {
    Log::Info("朝向");
    Log::Info(orientation.ToString());
    _direction = orientation;
    // A stage along x turns the frog by 90 degrees about the up axis; one along z leaves it
    // unturned.
    GetTransform().SetLocalRotation(orientation.x > orientation.z
                                        ? Quaternion::AngleAxis(90, Vector3::Up())
                                        : Quaternion::Identity());
}

void Frog::OnCollisionEnter(const Collision& collision) {
    if (_fallen) {
        return;
    }
    const GameObject* other = collision.gameObject.Get();
    if (IsColliderObjectOf(other, StageManager::NextStage())) {
        RaiseLanding(collision, "成功着陆", JumpSucceed);
    } else if (IsColliderObjectOf(other, StageManager::CurrentStage())) {
        RaiseLanding(collision, "还在当前Stage", JumpSame);
    } else {
        Log::Info("未知");
        Body().SetConstraints(RigidbodyConstraints::None);
    }
}

void Frog::RaiseLanding(const Collision& collision, const char* word,
                        const Event<Object*, const EventArgs*>& event) {
    Log::Info(Body().Velocity().ToString());
    Log::Info(word);
    StartRoutine(LandAnimationEffect());
    CollisionEventArgs args;
    args.collision = collision;
    event.Raise(this, &args);
}

void Frog::OnCollisionExit(const Collision&) {
    Log::Info("碰撞离开");
}

void Frog::OnTriggerEnter(Collider&) {
    Log::Info("Frog: OnTriggerEnter");
    if (!ground || _fallen) {
        return;
    }
    // Set before the event is raised, so no contact or trigger during or after the handlers is
    // judged again.
    _fallen = true;
    Log::Info("掉下去");
    Body().SetConstraints(RigidbodyConstraints::None);
    Body().SetVelocity(Vector3::Zero());
    JumpFail.Raise(this, nullptr);
}

// Throws when the component is missing, so callers can use the reference without a check.
Rigidbody& Frog::Body() const {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (body == nullptr) {
        throw std::logic_error("Frog '" + GetGameObject().Name() + "' needs a Rigidbody");
    }
    return *body;
}

Routine Frog::JumpAnimationEffect(float duration) {
    constexpr float MAX_TIME = 0.06f;
    Transform& transform = GetTransform();
    // A charge of 1 stretches y to 1.25, a charge of 0.5 to 1.125.
    Vector3 target{1, 1 + duration * 0.5f * 0.5f, 1};
    Vector3 start = transform.LocalScale();
    float startTime = Time::Now();
    while (Time::Now() - startTime < MAX_TIME) {
        transform.SetLocalScale(Vector3::Lerp(start, target, (Time::Now() - startTime) / MAX_TIME));
        co_await NextFrame();
    }
    // The last frame of the loop ends short of the target, so it is set exactly here.
    transform.SetLocalScale(target);
}

Routine Frog::LandAnimationEffect() {
    constexpr float PHASE = 0.12f;
    Transform& transform = GetTransform();
    // Cycles until the next press stops the frog's routines; after the first cycle it holds the
    // rest scale.
    while (true) {
        Vector3 squashed = transform.LocalScale();
        // Mirrors the deviation from 1 at about two thirds of its size: a y of 0.5 rebounds to
        // 1.33, and a y of 1 stays at 1.
        Vector3 rebound{squashed.x, (squashed.y - 1) * -0.66f + 1, squashed.z};
        float start = Time::Now();
        while (Time::Now() - start < PHASE) {
            transform.SetLocalScale(
                Vector3::Lerp(squashed, rebound, (Time::Now() - start) / PHASE));
            co_await NextFrame();
        }
        // The second phase uses the same start time, shifted by one PHASE.
        while (Time::Now() - start - PHASE < PHASE) {
            transform.SetLocalScale(
                Vector3::Lerp(rebound, Vector3::One(), (Time::Now() - start - PHASE) / PHASE));
            co_await NextFrame();
        }
        transform.SetLocalScale(Vector3::One());
    }
}

Routine Frog::DebugJumpRoutine() {
    // Zero counts as still rising, so the wait does not end before the impulse shows in the
    // velocity.
    while (Body().Velocity().y >= 0) {
        co_await NextFrame();
    }
    if (Stage* next = StageManager::NextStage()) {
        Vector3 over = next->GetTransform().Position();
        // Keeps the frog's own height, so it drops onto the stage from above.
        over.y = GetTransform().Position().y;
        GetTransform().SetPosition(over);
    }
}

}  // namespace frogjump::gameplay
