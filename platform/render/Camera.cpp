/*
 * Computes the vertical view angle for a screen shape, scaling the half angle's tangent.
 */
#include "platform/render/Camera.h"

#include <cmath>
#include <numbers>

namespace frogjump::platform {

float Camera::VerticalFieldOfView(float aspect) const {
    if (narrowestFullWidthAspect <= 0 || aspect <= 0 || aspect >= narrowestFullWidthAspect) {
        return fieldOfView;
    }
    constexpr float HALF_DEGREE = std::numbers::pi_v<float> / 360;
    // For 60 degrees, limit 1 and aspect 0.5, tan 30° doubles to 1.155, giving about 98.2 degrees.
    float halfHeight = std::tan(fieldOfView * HALF_DEGREE) * narrowestFullWidthAspect / aspect;
    return std::atan(halfHeight) / HALF_DEGREE;
}

}  // namespace frogjump::platform
