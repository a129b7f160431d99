/*
 * Draws ints and floats from one shared Mersenne Twister, seeded from the system's random device
 * until InitState sets a seed.
 */
#include "platform/services/Random.h"

#include <fmt/format.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace frogjump::platform {

namespace {

std::mt19937& Engine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        throw std::invalid_argument(fmt::format("Random.Range({}, {}) has no whole number to draw",
                                                minInclusive, maxExclusive));
    }
    // The distribution includes both ends, hence the minus one: Range(0, 3) draws 0, 1 or 2.
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Engine());
}

float Random::Range(float minInclusive, float maxInclusive) {
    // NaN would slip through the comparison alone. Equal ends are allowed and give that value.
    if (!std::isfinite(minInclusive) || !std::isfinite(maxInclusive) ||
        maxInclusive < minInclusive) {
        throw std::invalid_argument(
            fmt::format("Random.Range({}, {}) is not a range", minInclusive, maxInclusive));
    }
    // A fraction in [0, 1] with both ends reachable (uniform_real_distribution excludes the
    // top), interpolated in double so that wide float ranges neither overflow nor overshoot.
    double fraction = static_cast<double>(Engine()()) / static_cast<double>(std::mt19937::max());
    // From -3e38 to 3e38 the width is 6e38, more than a float holds but no problem for a double.
    return static_cast<float>(
        std::lerp(static_cast<double>(minInclusive), static_cast<double>(maxInclusive), fraction));
}

void Random::InitState(uint32_t seed) {
    // Both Range overloads share this sequence, so repeating results takes the same seed and the
    // same order of calls.
    Engine().seed(seed);
}

}  // namespace frogjump::platform
