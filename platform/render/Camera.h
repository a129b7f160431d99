#pragma once

#include "platform/engine/Component.h"

namespace frogjump::platform {

// A perspective view from the object's world placement, looking along its forward (+z) axis with
// its y axis up. The renderer draws through the first enabled camera on an active object.
class Camera : public Component {
  public:
    float fieldOfView = 60;  // vertical, in degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    static constexpr auto Settings() {
        return std::tuple{&Camera::fieldOfView, &Camera::nearClipPlane, &Camera::farClipPlane};
    }
};

}  // namespace frogjump::platform
