/*
 * Builds the matrices that take a point from an object's own space to the world, on to the camera
 * and then to clip space, and multiplies them. Products apply from right to left, so Perspective *
 * View * Placement places first and projects last. Vectors are columns, which puts translations in
 * column 3.
 */
#include "platform/frontend/desktop/Matrix4.h"

#include <cmath>
#include <numbers>

namespace frogjump::platform {

Matrix4 Matrix4::Identity() {
    Matrix4 identity;
    for (int i = 0; i < 4; ++i) {
        identity.At(i, i) = 1;
    }
    return identity;
}

Matrix4 Matrix4::Placement(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4 placement = Identity();
    // Each column is where one scaled unit axis ends up. With scale (2, 1, 1), no rotation and
    // position (5, 0, 0), the point (1, 0, 0) goes to 2 + 5 = 7 in x.
    const std::array<Vector3, 3> axes{rotation * Vector3{scale.x, 0, 0},
                                      rotation * Vector3{0, scale.y, 0},
                                      rotation * Vector3{0, 0, scale.z}};
    for (int column = 0; column < 3; ++column) {
        placement.At(0, column) = axes[column].x;
        placement.At(1, column) = axes[column].y;
        placement.At(2, column) = axes[column].z;
    }
    placement.At(0, 3) = position.x;
    placement.At(1, 3) = position.y;
    placement.At(2, 3) = position.z;
    return placement;
}

Matrix4 Matrix4::View(Vector3 position, Quaternion rotation) {
    // The inverse of a rotation and translation: the transposed rotation, then the rotated
    // negative position.
    Quaternion inverse = rotation.Inverse();
    Matrix4 view = Placement(Vector3::Zero(), inverse, Vector3::One());
    // A camera at (0, 0, -10) without rotation gets the offset (0, 0, 10): the world's origin lies
    // 10 in front of it.
    Vector3 offset = inverse * -position;
    view.At(0, 3) = offset.x;
    view.At(1, 3) = offset.y;
    view.At(2, 3) = offset.z;
    return view;
}

Matrix4 Matrix4::Perspective(float verticalFovDegrees, float aspect, float near, float far) {
    // Dividing by 360 halves the angle and turns it into radians at once: 90° gives tan 45° = 1,
    // so focal is 1.
    float focal = 1.0f / std::tan(verticalFovDegrees * std::numbers::pi_v<float> / 360.0f);
    Matrix4 projection;
    projection.At(0, 0) = focal / aspect;
    projection.At(1, 1) = focal;
    // Clip z is divided by w, which is the camera-space z. With near 1 and far 3 these two entries
    // are 2 and -3: z = 1 gives (2 - 3) / 1 = -1, and z = 3 gives (6 - 3) / 3 = 1. Near and far
    // must differ, and near must be above zero.
    projection.At(2, 2) = (far + near) / (far - near);
    projection.At(2, 3) = -2 * far * near / (far - near);
    projection.At(3, 2) = 1;
    return projection;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += At(row, k) * o.At(k, column);
            }
            product.At(row, column) = sum;
        }
    }
    return product;
}

// Leaves out the last row and does not divide by w, so it fits placements and views but not
// projections.
Vector3 Matrix4::TransformPoint(Vector3 p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

std::array<float, 9> Matrix4::NormalMatrix() const {
    // The inverse transpose equals the cofactor matrix divided by the determinant; the
    // shader normalises, so the division (and its sign) can be left out.
    auto a = [this](int row, int column) { return At(row, column); };
    std::array<float, 9> cofactors{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Taking the other two rows and columns in cyclic order builds the alternating
            // cofactor signs in. Scale (2, 1, 1) gives the diagonal (1, 2, 2), which is the
            // inverse (0.5, 1, 1) times the determinant 2.
            int r1 = (row + 1) % 3, r2 = (row + 2) % 3;
            int c1 = (column + 1) % 3, c2 = (column + 2) % 3;
            cofactors[column * 3 + row] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    }
    return cofactors;
}

}  // namespace frogjump::platform
