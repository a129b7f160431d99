/*
 * Checks how queued pointer presses and releases appear through Input once the driver steps a
 * frame. Down and up last for a single frame, while the held state lasts from press to release.
 */
#include "platform/services/Input.h"

#include <gtest/gtest.h>

#include "tests/platform/RuntimeFixture.h"

namespace frogjump::platform::testing {
namespace {

class Pointer : public RuntimeFixture {};

TEST_F(Pointer, PressHoldAndReleaseAreSeenInTheirFrames) {
    driver.Press();
    driver.Step();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_FALSE(Input::GetPointerUp());

    driver.Step();
    EXPECT_FALSE(Input::GetPointerDown()) << "down only in the frame of the press";
    EXPECT_TRUE(Input::GetPointer());

    driver.Release();
    driver.Step();
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
}

TEST_F(Pointer, PressAndReleaseWithinOneFrameAreBothSeen) {
    // Both events arrive before one Step, so the held state is already false while both edges are
    // reported, and the later position wins.
    driver.Press({10, 20});
    driver.Release({12, 20});
    driver.Step();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_EQ(Input::PointerPosition(), (Vector2{12, 20}));
}

}  // namespace
}  // namespace frogjump::platform::testing
