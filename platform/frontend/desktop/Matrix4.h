#pragma once

#include <array>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace frogjump::platform {

// A 4×4 matrix of floats in column-major order, as OpenGL takes it. Spaces follow the engine:
// x right, y up, z forward (away from the viewer).
struct Matrix4 {
    std::array<float, 16> m{};

    float& At(int row, int column) { return m[column * 4 + row]; }
    float At(int row, int column) const { return m[column * 4 + row]; }

    static Matrix4 Identity();
    // Scale, then rotation, then translation: the placement of an object.
    static Matrix4 Placement(Vector3 position, Quaternion rotation, Vector3 scale);
    // World to camera space for a camera placed at `position` with `rotation` (no scale).
    static Matrix4 View(Vector3 position, Quaternion rotation);
    // Camera space (z forward) to clip space, z in [near, far] mapping to [-1, 1].
    static Matrix4 Perspective(float verticalFovDegrees, float aspect, float near, float far);

    Matrix4 operator*(const Matrix4& o) const;
    Vector3 TransformPoint(Vector3 point) const;
    // The inverse transpose of the upper 3×3 part, for normals under non-uniform scale; stored
    // in a 3×3 column-major array.
    std::array<float, 9> NormalMatrix() const;
};

}  // namespace frogjump::platform
