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
    // With an aspect (width / height) set, a screen narrower than it keeps the horizontal view
    // that fieldOfView gives at this aspect and sees more above and below, rather than losing
    // the sides; wider screens keep fieldOfView. 0 keeps fieldOfView on every screen.
    float narrowestFullWidthAspect = 0;

    static constexpr auto Settings() {
        return std::tuple{&Camera::fieldOfView, &Camera::nearClipPlane, &Camera::farClipPlane,
                          &Camera::narrowestFullWidthAspect};
    }

    // The vertical field of view, in degrees, on a screen of this aspect.
    float VerticalFieldOfView(float aspect) const;
};

}  // namespace frogjump::platform
