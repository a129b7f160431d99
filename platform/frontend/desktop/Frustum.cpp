/*
 * Turns a view-projection matrix into six planes facing inward and tests axis-aligned boxes
 * against them. A mesh's own box first goes through Bounds::Transformed to become a world box,
 * which Intersects then compares with the planes until one of them rejects it. Boxes must be in
 * the space that the matrix takes as its input.
 */
#include "platform/frontend/desktop/Frustum.h"

#include <cmath>

namespace frogjump::platform {

Bounds Bounds::Transformed(const Bounds& local, const Matrix4& placement) {
    Vector3 extents;
    for (int row = 0; row < 3; ++row) {
        // Absolute values add up how far the three local axes reach along this world axis. Extents
        // (1, 1, 1) turned 45° about y give 0.707 + 0.707 = 1.414 in x and z, and 1 in y.
        float extent = std::abs(placement.At(row, 0)) * local.extents.x +
                       std::abs(placement.At(row, 1)) * local.extents.y +
                       std::abs(placement.At(row, 2)) * local.extents.z;
        (row == 0 ? extents.x : row == 1 ? extents.y : extents.z) = extent;
    }
    return {placement.TransformPoint(local.center), extents};
}

Frustum::Frustum(const Matrix4& viewProjection) {
    // Each clip plane is the last row of the matrix plus or minus one of the first three.
    auto row = [&](int r) {
        return std::array<float, 4>{viewProjection.At(r, 0), viewProjection.At(r, 1),
                                    viewProjection.At(r, 2), viewProjection.At(r, 3)};
    };
    std::array<float, 4> w = row(3);
    for (int axis = 0; axis < 3; ++axis) {
        std::array<float, 4> a = row(axis);
        for (int side = 0; side < 2; ++side) {
            float sign = side == 0 ? 1.0f : -1.0f;
            Vector3 normal{w[0] + sign * a[0], w[1] + sign * a[1], w[2] + sign * a[2]};
            float length = normal.Magnitude();
            // One division for all four numbers keeps the plane where it is and puts its distance
            // in world units.
            _planes[axis * 2 + side] = {normal / length, (w[3] + sign * a[3]) / length};
        }
    }
}

bool Frustum::Intersects(const Bounds& bounds) const {
    for (const Plane& plane : _planes) {
        // How far the box reaches from its centre along the normal. It is outside when even its
        // corner farthest along the normal lies behind the plane.
        float reach = std::abs(plane.normal.x) * bounds.extents.x +
                      std::abs(plane.normal.y) * bounds.extents.y +
                      std::abs(plane.normal.z) * bounds.extents.z;
        if (Vector3::Dot(plane.normal, bounds.center) + plane.distance < -reach) {
            return false;
        }
    }
    return true;
}

}  // namespace frogjump::platform
