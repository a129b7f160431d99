/*
 * Checks that UTC advances with the game clock at first and with the system clock after
 * FollowSystemUtc, while Now keeps counting game seconds.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/services/Clock.h"

namespace frogjump::platform {
namespace {

using namespace std::chrono;

seconds FromSystem(const Clock& clock) {
    // The cast drops fractions of a second, hence the one-second tolerances below.
    return duration_cast<seconds>(clock.UtcNow() - system_clock::now());
}

TEST(Clock, UtcFollowsTheGameClockUntilItIsToldToFollowTheSystem) {
    Clock clock;
    clock.SetUtcNow(sys_days{year{2026} / 1 / 1});
    clock.Advance(90);
    EXPECT_EQ(clock.UtcNow(), sys_days{year{2026} / 1 / 1} + seconds(90));

    clock.FollowSystemUtc();
    seconds offset = FromSystem(clock);
    for (int frame = 0; frame < 100; ++frame) {
        clock.Advance(1);  // a game clock far ahead of the wall does not move UTC
    }
    EXPECT_LE(abs(FromSystem(clock) - offset), seconds(1));
    // 90 seconds before the switch plus 100 after it.
    EXPECT_EQ(clock.Now(), 190);

    clock.SetUtcNow(system_clock::now() + hours(5));
    EXPECT_LE(abs(FromSystem(clock) - hours(5)), seconds(1));
}

}  // namespace
}  // namespace frogjump::platform
