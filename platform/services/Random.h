#pragma once

#include <cstdint>

namespace frogjump::platform {

// Uniform random numbers for the whole process, for use on the main thread. Seeded from the
// system's entropy at first use; tests call InitState to get a repeatable sequence.
class Random {
  public:
    // A whole number from minInclusive up to but not including maxExclusive. Fails with
    // std::invalid_argument when the range holds no number (maxExclusive <= minInclusive).
    static int Range(int minInclusive, int maxExclusive);
    // A number from minInclusive to maxInclusive, both ends included. Fails with
    // std::invalid_argument when a bound is not finite or the bounds are the wrong way round.
    static float Range(float minInclusive, float maxInclusive);
    // Restarts the sequence from `seed`; the same seed gives the same draws.
    static void InitState(uint32_t seed);
};

}  // namespace frogjump::platform
