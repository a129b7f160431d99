#include <gtest/gtest.h>

#include "server/RateLimiter.h"

namespace frogjump::server {
namespace {

constexpr std::int64_t SECOND = 1000;
constexpr std::int64_t START = 1'700'000'000'000;  // the server's clock is wall-clock time

TEST(RateLimiterTest, BurstThenOneTokenPerIntervalPerClient) {
    RateLimiter limiter(Rate{6, 3});  // one token every 10 s
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", START), 0) << i;
    }
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", START), 10);
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", START + 4 * SECOND), 6);
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.2", START), 0);  // another client has its own
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", START + 10 * SECOND), 0);
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", START + 10 * SECOND), 10);
    // A long rest fills the bucket up to the burst, no further.
    std::int64_t later = START + 3600 * SECOND;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", later), 0) << i;
    }
    EXPECT_GT(limiter.SecondsToWait("10.0.0.1", later), 0);
}

// A costly request goes on with one token left and leaves the bucket in debt, which the client
// pays off in time before it may go on again; so does what is charged afterwards.
TEST(RateLimiterTest, CostsBeyondTheTokensLeftAreOwed) {
    RateLimiter limiter(Rate{60, 5});  // one token a second
    EXPECT_EQ(limiter.SecondsToWait("ann", START, 4), 0);
    EXPECT_EQ(limiter.SecondsToWait("ann", START, 20), 0) << "one token was left";
    EXPECT_EQ(limiter.SecondsToWait("ann", START), 20) << "19 owed, and one to go on";
    limiter.Charge("ann", 10, START);
    EXPECT_EQ(limiter.SecondsToWait("ann", START + 29 * SECOND), 1);
    EXPECT_EQ(limiter.SecondsToWait("ann", START + 30 * SECOND), 0);
    limiter.Charge("bob", 0, START);
    EXPECT_EQ(limiter.SecondsToWait("bob", START, 5), 0) << "charging nothing takes nothing";
}

TEST(RateLimiterTest, AClockSetBackRefillsNothing) {
    RateLimiter limiter(Rate{60, 1});
    EXPECT_EQ(limiter.SecondsToWait("ann", START), 0);
    EXPECT_EQ(limiter.SecondsToWait("ann", START - 3600 * SECOND), 1);
    EXPECT_EQ(limiter.SecondsToWait("ann", START + SECOND), 0);
}

}  // namespace
}  // namespace frogjump::server
