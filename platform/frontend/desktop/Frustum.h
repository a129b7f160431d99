#pragma once

#include <array>

#include "platform/frontend/desktop/Matrix4.h"

namespace frogjump::platform {

// An axis-aligned box in world space, by centre and half extents.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    // The box around `local` after `placement` (rotations make it grow to stay axis-aligned).
    static Bounds Transformed(const Bounds& local, const Matrix4& placement);
};

// The volume a camera sees, as six planes taken from its view-projection matrix. Used to skip
// objects that cannot appear on screen, so that drawing costs what is in view only.
class Frustum {
  public:
    explicit Frustum(const Matrix4& viewProjection);

    // False only when the box lies wholly outside one of the planes; boxes near a corner may be
    // kept although unseen, which only costs a draw.
    bool Intersects(const Bounds& bounds) const;

  private:
    struct Plane {
        Vector3 normal;
        float distance;
    };
    std::array<Plane, 6> _planes;
};

}  // namespace frogjump::platform
