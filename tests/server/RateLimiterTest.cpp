#include <gtest/gtest.h>

#include "server/RateLimiter.h"

namespace frogjump::server {
namespace {

using std::chrono::seconds;

TEST(RateLimiterTest, BurstThenOneTokenPerIntervalPerAddress) {
    RateLimiter limiter(Rate{6, 3});  // one token every 10 s
    auto start = RateLimiter::Clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", start), 0) << i;
    }
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", start), 10);
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", start + seconds(4)), 6);
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.2", start), 0);  // another address has its own
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", start + seconds(10)), 0);
    EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", start + seconds(10)), 10);
    // A long rest fills the bucket up to the burst, no further.
    auto later = start + seconds(3600);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.SecondsToWait("10.0.0.1", later), 0) << i;
    }
    EXPECT_GT(limiter.SecondsToWait("10.0.0.1", later), 0);
}

}  // namespace
}  // namespace frogjump::server
