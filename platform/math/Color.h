/*
 * Provides a colour value with per-channel arithmetic that treats alpha like the other channels.
 */
#pragma once

namespace frogjump::platform {

// An RGBA colour, four floats in 0..1.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    // Results are not clamped: White() + Red() gives (2, 1, 1, 2), so sums may lie outside 0..1.
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
};

}  // namespace frogjump::platform
