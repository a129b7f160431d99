#include <gtest/gtest.h>

#include <cmath>

#include "platform/frontend/web/RenderScale.h"

namespace frogjump::platform::test {
namespace {

constexpr double AT_60 = 1.0 / 60;
constexpr double AT_52 = 1.0 / 52;  // neither slow nor fast
constexpr double AT_12 = 1.0 / 12;

void DrawFrames(RenderScale& scale, int count, double seconds) {
    for (int frame = 0; frame < count; ++frame) {
        scale.FrameDrawn(seconds);
    }
}

TEST(RenderScaleTest, SlowFramesLowerTheScaleAGroupAtATimeDownToTheLowest) {
    RenderScale scale;
    DrawFrames(scale, RenderScale::GROUP_FRAMES - 1, AT_12);
    EXPECT_EQ(scale.Value(), 1) << "a group is measured whole";
    scale.FrameDrawn(AT_12);
    EXPECT_FLOAT_EQ(scale.Value(), 0.7f) << "at most half the pixels at once";
    DrawFrames(scale, 10 * RenderScale::GROUP_FRAMES, AT_12);
    EXPECT_EQ(scale.Value(), RenderScale::LOWEST);
}

TEST(RenderScaleTest, AStepDownAimsAtSixtyFramesASecondWithinItsBounds) {
    struct Case {
        double framesPerSecond;
        float scale;
    };
    // The pixels shrink by the frame rate's shortfall: 48 of 60 keeps 80 % of them.
    for (Case c : {Case{48, std::sqrt(0.8f)}, Case{49.5, std::sqrt(0.825f)},
                   Case{30, std::sqrt(0.5f)}, Case{20, 0.7f}}) {
        RenderScale scale;
        DrawFrames(scale, RenderScale::GROUP_FRAMES, 1 / c.framesPerSecond);
        EXPECT_NEAR(scale.Value(), c.scale, 1e-4) << c.framesPerSecond;
    }
}

TEST(RenderScaleTest, FullScaleAtFullSpeedAndAMiddleRateHoldWhatTheyHave) {
    RenderScale scale;
    DrawFrames(scale, 50 * RenderScale::GROUP_FRAMES, AT_60);
    EXPECT_EQ(scale.Value(), 1);
    DrawFrames(scale, RenderScale::GROUP_FRAMES, AT_12);
    float lowered = scale.Value();
    DrawFrames(scale, 50 * RenderScale::GROUP_FRAMES, AT_52);
    EXPECT_EQ(scale.Value(), lowered);
}

TEST(RenderScaleTest, FastGroupsRaiseItAndARaiseThatProvesTooSlowDoublesTheWait) {
    RenderScale scale;
    DrawFrames(scale, 3 * RenderScale::GROUP_FRAMES, AT_12);
    float low = scale.Value();
    DrawFrames(scale, 2 * RenderScale::GROUP_FRAMES, AT_60);
    EXPECT_EQ(scale.Value(), low);
    DrawFrames(scale, RenderScale::GROUP_FRAMES, AT_60);
    float raised = scale.Value();
    EXPECT_FLOAT_EQ(raised, low * 1.1f);

    DrawFrames(scale, RenderScale::GROUP_FRAMES, 1.0 / 45);  // too slow there
    float back = scale.Value();
    EXPECT_LT(back, raised);
    DrawFrames(scale, 5 * RenderScale::GROUP_FRAMES, AT_60);
    EXPECT_EQ(scale.Value(), back) << "it now waits six fast groups";
    DrawFrames(scale, RenderScale::GROUP_FRAMES, AT_60);
    EXPECT_FLOAT_EQ(scale.Value(), back * 1.1f);
}

TEST(RenderScaleTest, AMiddleGroupStartsTheCountOfFastGroupsAgain) {
    RenderScale scale;
    DrawFrames(scale, RenderScale::GROUP_FRAMES, AT_12);
    float low = scale.Value();
    DrawFrames(scale, 2 * RenderScale::GROUP_FRAMES, AT_60);
    DrawFrames(scale, RenderScale::GROUP_FRAMES, AT_52);
    DrawFrames(scale, 2 * RenderScale::GROUP_FRAMES, AT_60);
    EXPECT_EQ(scale.Value(), low);
    DrawFrames(scale, RenderScale::GROUP_FRAMES, AT_60);
    EXPECT_GT(scale.Value(), low);
}

}  // namespace
}  // namespace frogjump::platform::test
