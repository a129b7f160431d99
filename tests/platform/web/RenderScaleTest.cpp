/*
 * Feeds frame times to RenderScale and checks the scale it settles on. Frames are judged in
 * groups: a slow group lowers the scale at once, a run of fast ones raises it by a tenth, and one
 * in between leaves it alone but breaks the run. The tests therefore think in whole groups, which
 * DrawGroups() produces, and read Value() at group boundaries.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/frontend/web/RenderScale.h"

namespace frogjump::platform::test {
namespace {

// Frame times in whole binary fractions where a group is cut by its length, so that its sum
// is exact.
constexpr double AT_60 = 1.0 / 60;
constexpr double AT_52 = 1.0 / 52;  // neither slow nor fast
constexpr double AT_45 = 1.0 / 45;  // slow
constexpr double AT_8 = 1.0 / 8;    // slow enough that half a second ends a group

// Frames of `seconds` each, `groups` whole groups of them.
void DrawGroups(RenderScale& scale, int groups, double seconds) {
    // Works out where RenderScale will end a group. At 1/60 s, 20 frames take a third of a second
    // and the count ends it; at 1/8 s the time does, after ceil(0.5 / 0.125) = 4 frames. Calls
    // must start on a group boundary, or the groups drawn here straddle the real ones.
    int frames = RenderScale::GROUP_FRAMES;
    if (seconds * frames >= RenderScale::GROUP_SECONDS) {
        frames = static_cast<int>(std::ceil(RenderScale::GROUP_SECONDS / seconds));
    }
    for (int frame = 0; frame < groups * frames; ++frame) {
        scale.FrameDrawn(seconds);
    }
}

TEST(RenderScaleTest, AGroupIsTwentyFramesOrHalfASecondWhicheverComesFirst) {
    struct Case {
        double seconds;
        int framesInGroup;
    };
    // At 0.2 s two frames make 0.4 s and the third passes half a second. At 1/45 s, 20 frames take
    // 0.44 s, so the count comes first.
    for (Case c :
         {Case{AT_45, RenderScale::GROUP_FRAMES}, Case{AT_8, 4}, Case{0.2, 3}, Case{0.5, 1}}) {
        RenderScale scale;
        for (int frame = 1; frame < c.framesInGroup; ++frame) {
            scale.FrameDrawn(c.seconds);
        }
        EXPECT_EQ(scale.Value(), 1) << c.seconds;
        scale.FrameDrawn(c.seconds);
        EXPECT_LT(scale.Value(), 1) << c.seconds;
    }
}

TEST(RenderScaleTest, StallsAreLeftOutOfTheMeasure) {
    RenderScale scale;
    for (int frame = 0; frame < 3 * RenderScale::GROUP_FRAMES; ++frame) {
        // Every other frame stalls for 5 s. The 30 normal frames left are enough for a whole
        // group, which would look slow if the stalls were counted.
        scale.FrameDrawn(frame % 2 == 0 ? 5.0 : AT_60);
    }
    EXPECT_EQ(scale.Value(), 1);
}

TEST(RenderScaleTest, SlowFramesLowerTheScaleAGroupAtATimeDownToTheLowest) {
    RenderScale scale;
    DrawGroups(scale, 1, AT_8);
    // Aiming at 60 from 8 frames a second would give sqrt(8 / 60), about 0.37, so the bound on a
    // single step applies. 0.7 on each side keeps 49 % of the pixels.
    EXPECT_FLOAT_EQ(scale.Value(), 0.7f) << "at most half the pixels at once";
    DrawGroups(scale, 1, AT_8);
    EXPECT_EQ(scale.Value(), RenderScale::LOWEST) << "not 0.7 x 0.7";
    DrawGroups(scale, 10, AT_8);
    EXPECT_EQ(scale.Value(), RenderScale::LOWEST);
}

TEST(RenderScaleTest, AStepDownAimsAtSixtyFramesASecondWithinItsBounds) {
    struct Case {
        double framesPerSecond;
        float scale;
    };
    // The pixels shrink by the frame rate's shortfall: 48 of 60 keeps 80 % of them.
    for (Case c : {Case{48, std::sqrt(0.8f)}, Case{49.5, std::sqrt(0.825f)},
                   Case{32, std::sqrt(32.0f / 60)}, Case{8, 0.7f}}) {
        RenderScale scale;
        // The scale applies to both width and height, hence the square root: 48 / 60 = 0.8 of the
        // pixels is about 0.894 a side. 32 gives about 0.730, just above the bound of 0.7 that 8
        // runs into.
        DrawGroups(scale, 1, 1 / c.framesPerSecond);
        EXPECT_NEAR(scale.Value(), c.scale, 1e-4) << c.framesPerSecond;
    }
}

TEST(RenderScaleTest, FullScaleAtFullSpeedAndAMiddleRateHoldWhatTheyHave) {
    RenderScale scale;
    DrawGroups(scale, 50, AT_60);
    EXPECT_EQ(scale.Value(), 1);
    DrawGroups(scale, 1, AT_8);
    float lowered = scale.Value();
    DrawGroups(scale, 50, AT_52);
    EXPECT_EQ(scale.Value(), lowered);
}

TEST(RenderScaleTest, FastGroupsRaiseItAndARaiseThatProvesTooSlowDoublesTheWait) {
    RenderScale scale;
    // Three slow groups reach the lowest scale, leaving room for a raise.
    DrawGroups(scale, 3, AT_8);
    float low = scale.Value();
    // Two fast groups are not enough; the third brings the raise.
    DrawGroups(scale, 2, AT_60);
    EXPECT_EQ(scale.Value(), low);
    DrawGroups(scale, 1, AT_60);
    float raised = scale.Value();
    EXPECT_FLOAT_EQ(raised, low * 1.1f);

    DrawGroups(scale, 1, AT_45);  // too slow there
    float back = scale.Value();
    EXPECT_LT(back, raised);
    // The failed raise doubled the wait from three fast groups to six, so five change nothing.
    DrawGroups(scale, 5, AT_60);
    EXPECT_EQ(scale.Value(), back) << "it now waits six fast groups";
    DrawGroups(scale, 1, AT_60);
    EXPECT_FLOAT_EQ(scale.Value(), back * 1.1f);
}

TEST(RenderScaleTest, AMiddleGroupStartsTheCountOfFastGroupsAgain) {
    RenderScale scale;
    DrawGroups(scale, 1, AT_8);
    float low = scale.Value();
    DrawGroups(scale, 2, AT_60);
    DrawGroups(scale, 1, AT_52);
    // Four fast groups so far, but just two since the middle one; the next makes three in a row.
    DrawGroups(scale, 2, AT_60);
    EXPECT_EQ(scale.Value(), low);
    DrawGroups(scale, 1, AT_60);
    EXPECT_GT(scale.Value(), low);
}

}  // namespace
}  // namespace frogjump::platform::test
