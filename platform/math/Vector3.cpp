/*
 * Holds the vector functions that guard their input or format text.
 */
#include "platform/math/Vector3.h"

#include <fmt/format.h>

#include <algorithm>

namespace frogjump::platform {

Vector3 Vector3::Normalized() const {
    float length = Magnitude();
    if (length < 1e-5f) {
        return Zero();
    }
    return *this / length;
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
    // With t = 1.5 the result is b, not a point beyond it.
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

std::string Vector3::ToString() const {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", x, y, z);
}

}  // namespace frogjump::platform
