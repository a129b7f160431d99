/*
 * Checks how a count of seconds is split into calendar parts and how the leaderboard writes such a
 * count as text. Both tests walk a table of literal inputs and results, and need no scene, backend
 * or clock.
 */
#include <gtest/gtest.h>

#include "screens/LeaderboardUIItem.h"
#include "screens/SecondsBreakdown.h"

namespace frogjump::screens::testing {
namespace {

TEST(SecondsBreakdownTest, SplitsByTruncatingDivisionWithFixedYearsAndMonths) {
    struct Case {
        std::int64_t seconds;
        SecondsBreakdown expected;
    };
    // In the first row 40,000,000 s is 462 whole days and 83,200 s. Taking off 365 leaves 97 days,
    // which is 3 months of 30 and 7 days, and 83,200 s is 23 h, 6 min and 40 s.
    const Case cases[] = {
        {40'000'000, {462, 1, 3, 7, 23, 6, 40}},
        // 395 days: one year, one month and no days.
        {395 * 86400, {395, 1, 1, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0}},
        // Negative counts give parts that are 0 or negative.
        {-(65 * 86400 + 3 * 3600 + 4 * 60 + 5), {-65, 0, -2, -5, -3, -4, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        SecondsBreakdown parts = SecondsBreakdown::Of(c.seconds, 365, 30);
        EXPECT_EQ(parts.totalDays, c.expected.totalDays);
        EXPECT_EQ(parts.years, c.expected.years);
        EXPECT_EQ(parts.months, c.expected.months);
        EXPECT_EQ(parts.days, c.expected.days);
        EXPECT_EQ(parts.hours, c.expected.hours);
        EXPECT_EQ(parts.minutes, c.expected.minutes);
        EXPECT_EQ(parts.seconds, c.expected.seconds);
    }
}

TEST(LeaderboardSecondsTextTest, WritesOnlyTheNonZeroPiecesAndAlwaysTheSeconds) {
    struct Case {
        std::int64_t seconds;
        const char* expected;
    };
    // Hours and minutes below zero are left out as well: -3725 s splits into -1 h, -2 min and -5
    // s, yet the text holds the seconds alone.
    const Case cases[] = {
        {3725, "1时2分5秒"},
        {0, "0秒"},
        {31'536'000, "1年0秒"},
        {2'595'600, "1月1时0秒"},
        {40'000'000, "1年3月7天23时6分40秒"},
        // 364 days stay below a year.
        {364 * 86400, "12月4天0秒"},
        {-5, "-5秒"},
        {-3725, "-5秒"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeaderboardUIItem::SecondsText(c.seconds, 30), c.expected) << c.seconds;
    }
}

}  // namespace
}  // namespace frogjump::screens::testing
