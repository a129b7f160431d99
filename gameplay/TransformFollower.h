#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

namespace frogjump::gameplay {

// Keeps its object on the world position of another, axis by axis, at once or gliding.
class TransformFollower : public platform::Component {
  public:
    platform::Ref<platform::Transform> target;
    bool followX = true;
    bool followY = true;
    bool followZ = true;
    bool isSmooth = false;
    float smoothTime = 0.3f;

    static constexpr auto Settings() {
        return std::tuple{&TransformFollower::target,   &TransformFollower::followX,
                          &TransformFollower::followY,  &TransformFollower::followZ,
                          &TransformFollower::isSmooth, &TransformFollower::smoothTime};
    }

  protected:
    void Update() override;

  private:
    platform::Vector3 _currentVelocity;
};

}  // namespace frogjump::gameplay
