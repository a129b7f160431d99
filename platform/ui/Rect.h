#pragma once

#include "platform/math/Vector2.h"

namespace frogjump::platform {

// An axis-aligned rectangle: lower-left corner (x, y) and size, with y up.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr Vector2 Min() const { return {x, y}; }
    constexpr Vector2 Max() const { return {x + width, y + height}; }
    constexpr Vector2 Size() const { return {width, height}; }
    // Half-open, so that a point on the edge shared by two neighbours belongs to one of them.
    constexpr bool Contains(Vector2 point) const {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace frogjump::platform
