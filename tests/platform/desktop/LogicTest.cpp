// Parts of the front end that need no window: text editing, the safe area, the view test and the
// game time of a frame.
#include <gtest/gtest.h>

#include "platform/frontend/GameScreen.h"
#include "platform/frontend/desktop/AdOverlay.h"
#include "platform/frontend/desktop/Frustum.h"
#include "platform/frontend/desktop/TextEditBuffer.h"

namespace frogjump::platform::test {
namespace {

TEST(TextEditBufferTest, EditsWholeCharactersAndKeepsCompositionApart) {
    TextEditBuffer buffer("登", 3);
    buffer.SetComposition("lu");
    buffer.Backspace();  // the IME edits its own composition
    EXPECT_EQ(buffer.Text(), "登");
    buffer.Insert("录失败");  // one character over the limit is dropped whole
    EXPECT_EQ(buffer.Text(), "登录失");
    EXPECT_EQ(buffer.Composition(), "");
    buffer.Backspace();
    buffer.Backspace();
    EXPECT_EQ(buffer.Text(), "登");
    buffer.Backspace();
    buffer.Backspace();
    EXPECT_EQ(buffer.Text(), "");
}

TEST(SafeAreaTest, KeepsClearOfThePhonesInsetsAndTheBannersBandAboveThem) {
    Vector2 phone{1170, 2532};
    float band = AdOverlay::BannerRect(phone, 0).height;
    EXPECT_EQ(AdOverlay::BannerRect(phone, 0).y, 0);
    EXPECT_EQ(GameScreen::SafeArea(phone, {}), (Rect{0, band, 1170, 2532 - band}));
    // A notch at the top, the home bar at the bottom: 141 and 102 pixels of 2532. The banner
    // sits on the home bar's inset, and the layout starts at the banner's top.
    const float homeBar = 102.0f / 2532;
    Rect banner = AdOverlay::BannerRect(phone, homeBar);
    EXPECT_EQ(banner.y, 102);
    EXPECT_EQ(banner.height, band);
    Rect notched = GameScreen::SafeArea(phone, {141.0f / 2532, 0, homeBar, 0});
    EXPECT_EQ(notched.y, banner.y + banner.height);
    EXPECT_NEAR(notched.y + notched.height, 2532 - 141, 0.01f);
    // Turned, the notch is at a side.
    Vector2 turned{2532, 1170};
    Rect side = GameScreen::SafeArea(turned, {0, 141.0f / 2532, 63.0f / 1170, 141.0f / 2532});
    EXPECT_NEAR(side.x, 141, 0.01f);
    EXPECT_NEAR(side.width, 2532 - 2 * 141, 0.01f);
}

TEST(FrustumTest, KeepsWhatTheCameraCanSeeOnly) {
    // A camera at the origin looking along +z.
    Frustum frustum(Matrix4::Perspective(60, 1, 0.3f, 100) *
                    Matrix4::View(Vector3::Zero(), Quaternion::Identity()));
    struct Case {
        const char* what;
        Vector3 center;
        bool visible;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 10}, true},
        {"behind", {0, 0, -10}, false},
        {"far off to the side", {50, 0, 10}, false},
        {"beyond the far plane", {0, 0, 150}, false},
        {"straddling the left edge", {-6.2f, 0, 10}, true},
        {"crossing the near plane", {0, 0, 0}, true},
        {"wholly before the near plane", {0, 0, -0.3f}, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(frustum.Intersects({test.center, {0.5f, 0.5f, 0.5f}}), test.visible) << test.what;
    }
}

TEST(FrustumTest, TurnedBoxesGrowTheirBounds) {
    Matrix4 turned = Matrix4::Placement({1, 2, 3}, Quaternion::Euler(0, 45, 0), {2, 1, 2});
    Bounds bounds = Bounds::Transformed({{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, turned);
    EXPECT_NEAR(bounds.center.x, 1, 1e-5f);
    EXPECT_NEAR(bounds.center.z, 3, 1e-5f);
    EXPECT_NEAR(bounds.extents.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(bounds.extents.y, 0.5f, 1e-5f);
}

TEST(FrameTimeTest, SlowFramesKeepRealTimeAndStallsAreCapped) {
    struct Case {
        double real;
        float game;
    };
    for (Case c : {Case{1.0 / 60, 1.0f / 60}, Case{1.0 / 6, 1.0f / 6}, Case{0.25, 0.25f},
                   Case{5, GameScreen::MAX_FRAME_SECONDS}, Case{-0.01, 0}}) {
        EXPECT_FLOAT_EQ(GameScreen::GameSeconds(c.real), c.game) << c.real;
    }
}

// An interstitial comes into view half a second after its show, and its five seconds count from
// then; a rewarded video at once. Steps of an eighth of a second add up exactly.
TEST(AdAppearanceTest, InterstitialsComeIntoViewAfterHalfASecondAndCountDownFromThen) {
    struct Case {
        AdKind kind;
        float inView;
    };
    for (Case test : {Case{AdKind::Interstitial, 0.5f}, Case{AdKind::RewardedVideo, 0}}) {
        SCOPED_TRACE(test.kind == AdKind::Interstitial ? "interstitial" : "rewarded video");
        AdOverlay ads;
        int completed = 0;
        ads.Show({test.kind, nullptr, 5, [&completed] { ++completed; }, [] {}});
        float shown = 0;
        for (; shown < test.inView; shown += 0.125f) {
            EXPECT_FALSE(ads.IsFullScreenInView()) << shown;
            EXPECT_TRUE(ads.HasFullScreen());
            EXPECT_EQ(ads.SecondsLeft(), 5);
            ads.Update(0.125f);
        }
        EXPECT_TRUE(ads.IsFullScreenInView()) << shown;
        EXPECT_EQ(ads.SecondsLeft(), 5);
        ads.Update(4.75f);
        EXPECT_EQ(completed, 0);
        EXPECT_EQ(ads.SecondsLeft(), 1);
        ads.Update(0.25f);
        EXPECT_EQ(completed, 1);
    }
}

TEST(AdAppearanceTest, AFrameThatBringsAnInterstitialIntoViewCountsItsRestDown) {
    AdOverlay ads;
    ads.Show({AdKind::Interstitial, nullptr, 5, [] {}, [] {}});
    ads.Update(0.375f);
    ads.Update(0.25f);  // an eighth of it waits, the rest counts down
    EXPECT_TRUE(ads.IsFullScreenInView());
    ads.Update(4.75f);
    EXPECT_EQ(ads.SecondsLeft(), 1);
    ads.Update(0.125f);
    EXPECT_EQ(ads.SecondsLeft(), 0);
}

TEST(FrameTimeTest, AFiveSecondVideoAtSixFramesASecondEndsAfterFiveSeconds) {
    AdOverlay ads;
    int completed = 0;
    ads.Show({AdKind::RewardedVideo, nullptr, 5, [&completed] { ++completed; }, [] {}});
    for (int frame = 0; frame < 29; ++frame) {
        ads.Update(GameScreen::GameSeconds(1.0 / 6));
    }
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(ads.SecondsLeft(), 1);
    ads.Update(GameScreen::GameSeconds(1.0 / 6));
    ads.Update(GameScreen::GameSeconds(1.0 / 6));
    EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace frogjump::platform::test
