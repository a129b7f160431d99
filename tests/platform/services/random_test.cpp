/*
 * Checks the shared generator behind Random: repeatability from a seed, coverage and bounds of
 * both Range overloads, and refusal of unusable ranges. The statistical tests seed it first, so
 * their results do not vary between runs. The int overload excludes its upper bound, while the
 * float overload includes it.
 */
#include "platform/services/Random.h"

#include <gmock/gmock.h>

#include <limits>
#include <set>
#include <vector>

namespace frogjump::platform::testing {
namespace {

constexpr int DRAWS = 10000;

// Alternates the two overloads so the comparison also covers how they share one sequence. Whole
// numbers below 1000 convert to float exactly.
std::vector<float> DrawMixed(uint32_t seed) {
    Random::InitState(seed);
    std::vector<float> draws;
    for (int i = 0; i < 50; ++i) {
        draws.push_back(static_cast<float>(Random::Range(0, 1000)));
        draws.push_back(Random::Range(2.0f, 5.0f));
    }
    return draws;
}

TEST(RandomTest, TheSameSeedRepeatsTheSequence) {
    EXPECT_EQ(DrawMixed(42), DrawMixed(42));
    EXPECT_NE(DrawMixed(42), DrawMixed(43));
}

TEST(RandomTest, WholeNumbersCoverTheRangeAndNeverReachTheUpperBound) {
    struct Case {
        int minInclusive;
        int maxExclusive;
    };
    Random::InitState(7);
    for (Case range : {Case{0, 2}, Case{0, 3}, Case{-3, 3}, Case{5, 6}}) {
        std::set<int> seen;
        for (int i = 0; i < DRAWS; ++i) {
            seen.insert(Random::Range(range.minInclusive, range.maxExclusive));
        }
        // Comparing whole sets catches both a missing value and one out of range: -3 to 3 must
        // give -3, -2, -1, 0, 1 and 2.
        std::set<int> expected;
        for (int value = range.minInclusive; value < range.maxExclusive; ++value) {
            expected.insert(value);
        }
        EXPECT_EQ(seen, expected) << range.minInclusive << ".." << range.maxExclusive;
    }
}

TEST(RandomTest, BothValuesOfACoinFlipComeUpAboutEquallyOften) {
    Random::InitState(11);
    int ones = 0;
    for (int i = 0; i < DRAWS; ++i) {
        // Each draw is 0 or 1, so the sum counts the ones. For 10000 fair draws the standard
        // deviation is 50.
        ones += Random::Range(0, 2);
    }
    // Five standard deviations either side of one half.
    EXPECT_NEAR(ones, DRAWS / 2, 250);
}

TEST(RandomTest, FloatsStayWithinTheClosedRange) {
    struct Case {
        float minInclusive;
        float maxInclusive;
    };
    Random::InitState(3);
    // The last range is wider than a float can express: subtracting its bounds directly would
    // overflow to infinity.
    for (Case range :
         {Case{2.0f, 5.0f}, Case{-1.0f, 1.0f}, Case{3.5e9f, 9e9f},
          Case{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}}) {
        // Each extreme starts at the opposite bound, so the draws pull them apart.
        float lowest = range.maxInclusive;
        float highest = range.minInclusive;
        for (int i = 0; i < DRAWS; ++i) {
            float value = Random::Range(range.minInclusive, range.maxInclusive);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        EXPECT_GE(lowest, range.minInclusive);
        EXPECT_LE(highest, range.maxInclusive);
        // The draws spread over the range rather than sticking to one spot.
        float width = range.maxInclusive / 2 - range.minInclusive / 2;
        // Both sides are halved before subtracting to avoid that overflow. For 2 to 5 the halved
        // spread must exceed 1.35 of 1.5.
        EXPECT_GT(highest / 2 - lowest / 2, 0.9f * width) << range.minInclusive;
    }
    // Equal bounds are valid here because the upper one is included; the int overload refuses them
    // as empty.
    EXPECT_EQ(Random::Range(4.0f, 4.0f), 4.0f);
}

TEST(RandomTest, EmptyOrReversedRangesAreRefused) {
    EXPECT_THROW(Random::Range(0, 0), std::invalid_argument);
    EXPECT_THROW(Random::Range(3, 1), std::invalid_argument);
    EXPECT_THROW(Random::Range(5.0f, 2.0f), std::invalid_argument);
    EXPECT_THROW(Random::Range(0.0f, std::numeric_limits<float>::infinity()),
                 std::invalid_argument);
    // Comparisons with NaN are false, so a plain check for reversed bounds would let it through.
    EXPECT_THROW(Random::Range(std::numeric_limits<float>::quiet_NaN(), 1.0f),
                 std::invalid_argument);
}

}  // namespace
}  // namespace frogjump::platform::testing
