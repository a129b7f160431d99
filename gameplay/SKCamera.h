#pragma once

#include "platform/engine/Component.h"
#include "platform/events/Event.h"
#include "platform/math/Vector3.h"

namespace frogjump::gameplay {

// Glides the camera, without overshoot, to the midpoint of the stage the frog stands on and
// the newly spawned one, shifted by `offset`, so that both stages of the coming jump are in
// view. Only the position moves; the rotation is the scene's.
class SKCamera : public platform::Component {
  public:
    platform::Vector3 offset{-4, 2.65f, -4};

    static constexpr auto Settings() { return std::tuple{&SKCamera::offset}; }

    void SetTarget(platform::Vector3 target, float duration);
    platform::Vector3 CurrentTarget() const { return _currentTarget; }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void StageManager_StageSpawn(platform::Object* sender, const platform::EventArgs* e);

    float _smoothTime = 0.3f;
    platform::Vector3 _currentVelocity;
    platform::Vector3 _currentTarget;
};

}  // namespace frogjump::gameplay
