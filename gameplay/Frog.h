#pragma once

#include "gameplay/Stage.h"
#include "platform/async/Routine.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/events/Event.h"
#include "platform/math/Vector3.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

namespace frogjump::platform {
class Rigidbody;
}

namespace frogjump::gameplay {

// The player's frog: turns a charge into a jump towards the next stage, stretches at take-off
// and squashes at landing, judges every contact that follows and announces the outcome. Its
// object carries a Rigidbody and a collider; the pivot is at the frog's feet, so the squash and
// stretch of the y scale keep the feet where they are.
class Frog : public platform::Component {
  public:
    struct JumpEventArgs : platform::EventArgs {
        platform::Ref<Stage> from;
        platform::Ref<Stage> to;
    };
    struct CollisionEventArgs : platform::EventArgs {
        platform::Collision collision;
    };

    // Class-level events; the sender is the frog that raises them.
    static inline platform::Event<platform::Object*, const JumpEventArgs*> JumpStart;
    // With a CollisionEventArgs: a contact began with the current stage.
    static inline platform::Event<platform::Object*, const platform::EventArgs*> JumpSame;
    // With a CollisionEventArgs: a contact began with the next stage.
    static inline platform::Event<platform::Object*, const platform::EventArgs*> JumpSucceed;
    // With no argument record (null): the frog fell into the fall volume.
    static inline platform::Event<platform::Object*, const platform::EventArgs*> JumpFail;

    float factor = 3;
    // While set, entering any trigger volume counts as a fall.
    platform::Ref<platform::Collider> ground;

    static constexpr auto Settings() { return std::tuple{&Frog::factor, &Frog::ground}; }

    // `duration` is the charge in seconds, already clamped by the caller.
    void Jump(float duration);
    // Straight up, then over the next stage once the frog starts to come down.
    void DebugJump(float duration);

  protected:
    void Awake() override;
    void OnDestroy() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnCollisionExit(const platform::Collision& collision) override;
    void OnTriggerEnter(platform::Collider& other) override;

  private:
    void RaiseJumpStart();
    platform::Vector3 GetForce(float duration) const;
    void Orient(platform::Vector3 orientation);
    void OnStageSpawn(platform::Object* sender, const platform::EventArgs* e);
    void RaiseLanding(const platform::Collision& collision, const char* word,
                      const platform::Event<platform::Object*, const platform::EventArgs*>& event);
    platform::Rigidbody& Body() const;
    platform::Routine JumpAnimationEffect(float duration);
    platform::Routine LandAnimationEffect();
    platform::Routine DebugJumpRoutine();

    platform::Vector3 _direction{1, 0, 0};
    // Set by the fall: the run is over, and no later contact or trigger is judged again.
    bool _fallen = false;
};

}  // namespace frogjump::gameplay
