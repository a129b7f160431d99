#include <gtest/gtest.h>

#include "tests/gameplay/GameSceneFixture.h"

namespace frogjump::gameplay::testing {
namespace {

// With the scene's frog (factor 3, mass 1) a charge d launches it upwards at 4.5 d.
constexpr float UP_SPEED_PER_CHARGE = 4.5f;

class InputManagerTest : public GameSceneTest {
  protected:
    float ChargeOfLastJump(float upSpeedBefore) const {
        return (Body().Velocity().y - upSpeedBefore) / UP_SPEED_PER_CHARGE;
    }
};

TEST_F(InputManagerTest, PressAndReleaseInOneFrameJumpWithMinChannelTime) {
    float before = Body().Velocity().y;
    driver.Press();
    driver.Release();
    StepFrames(1);

    EXPECT_NEAR(ChargeOfLastJump(before), 0.2f, 1e-3f);
    EXPECT_TRUE(log.Contains(LogLevel::Information, "minChannelTime"));
    EXPECT_EQ(Count("start"), 1);
}

TEST_F(InputManagerTest, AReleaseWhosePressWasMissedInTheAirGivesAFullCharge) {
    HoldAndRelease(1);  // a hop that comes back down on the same stage
    driver.Press();     // in the air: input is off, the press is not seen
    StepFrames(1);
    ASSERT_TRUE(StepUntil([&] { return Count("same") > 0; }, 2));
    // Held well over a second since the last press that was seen.
    StepSeconds(1.5f);
    EXPECT_EQ(FrogObject().GetTransform().LocalScale().y, 1);  // no squash without a seen press

    float before = Body().Velocity().y;
    driver.Release();
    StepFrames(1);

    EXPECT_NEAR(ChargeOfLastJump(before), 2, 1e-3f);
    EXPECT_EQ(Count("start"), 2);
}

TEST_F(InputManagerTest, PressesAndReleasesAreIgnoredWhileTheFrogIsInTheAir) {
    HoldAndRelease(30);
    driver.Press();
    StepFrames(5);
    driver.Release();
    StepFrames(1);
    EXPECT_EQ(Count("start"), 1);
}

// Quarter-second frames keep every clock reading exact, so a hold can last exactly half of
// maxChannelTime.
class InputManagerExactTimeTest : public InputManagerTest {
  protected:
    float FrameSeconds() const override { return 0.25f; }
};

TEST_F(InputManagerExactTimeTest, AReleaseAfterHalfOfMaxChannelTimeChargesExactlyMax) {
    driver.Press();
    StepFrames(2);
    EXPECT_EQ(FrogObject().GetTransform().LocalScale().y, 0.875f);  // charge 0.5 of 2
    StepFrames(2);
    EXPECT_EQ(FrogObject().GetTransform().LocalScale().y, 0.625f);  // charge 1.5 of 2

    // Released one real second after the press: a charge of exactly maxChannelTime.
    float before = Body().Velocity().y;
    driver.Release();
    StepFrames(1);

    EXPECT_NEAR(ChargeOfLastJump(before), 2, 1e-3f);
    EXPECT_FALSE(log.Contains(LogLevel::Information, "minChannelTime"));
}

}  // namespace
}  // namespace frogjump::gameplay::testing
