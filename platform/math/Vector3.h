/*
 * Supplies the vector value type on which the quaternion, smoothing and physics code build.
 * Operators work component by component and return new values, and the short ones are constexpr.
 */
#pragma once

#include <cmath>
#include <string>

namespace frogjump::platform {

// A 3-vector of single-precision floats; y is up, the horizontal plane is x–z.
struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Division by zero is not caught here and gives infinities or NaNs; Normalized() therefore
    // tests the length first.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    // Exact comparison without a tolerance, so results that differ by rounding are unequal, and a
    // vector holding a NaN does not equal itself.
    constexpr bool operator==(const Vector3&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Avoids the square root; compare it with a squared limit, such as 25 for a distance of 5.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    // A (near) zero vector normalises to zero rather than to NaNs.
    Vector3 Normalized() const;

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of arguments matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
    // flips the sign.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    // Interpolation with the fraction clamped to [0, 1].
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);

    // "(1.00, 2.50, -3.00)": two decimals per component.
    std::string ToString() const;
};

constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

}  // namespace frogjump::platform
