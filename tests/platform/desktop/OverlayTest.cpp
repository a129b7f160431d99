/*
 * Drives the desktop front end with queued input events and simulated frames to check what lies
 * over the game: full-screen ads, the banner and the account picker. Clicks are pushed first and
 * take effect in the next frame, or inside the blocking picker call. Ad callbacks count into an
 * AdOutcome, while the fixture's jumper and clicks counters show whether a press got through to
 * the game or its button. Captured pixels tell what is really drawn on top.
 */
#include <gmock/gmock.h>

#include "platform/frontend/desktop/AccountPickerDialog.h"
#include "platform/frontend/desktop/AdOverlay.h"
#include "platform/frontend/desktop/DesktopAdScreen.h"
#include "tests/platform/desktop/DesktopFixture.h"

namespace frogjump::platform::test {
namespace {

Vector2 Middle(const Rect& rect) {
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// Records what a full-screen ad reported.
struct AdOutcome {
    int completed = 0;
    int closed = 0;
};

// The callbacks keep a reference to the outcome, so it must outlive the ad.
AdContent Video(AdOutcome& outcome, float seconds) {
    return {AdKind::RewardedVideo, nullptr, seconds, [&outcome] { ++outcome.completed; },
            [&outcome] { ++outcome.closed; }};
}

TEST_F(DesktopFixture, ClosingAVideoEarlyEarnsNothingAndTheGameSeesNoPress) {
    AdOutcome outcome;
    frontend.ShowAd(Video(outcome, 5));
    // One frame of a whole second takes the countdown from 5 to 4.
    ASSERT_TRUE(frontend.RunFrame(runtime, 1.0f));
    EXPECT_EQ(frontend.Ads().SecondsLeft(), 4);
    PushClick({60, 620});  // not the close button: the ad takes it, nothing happens
    Frames(1);
    EXPECT_TRUE(frontend.Ads().HasFullScreen());
    PushClick(Middle(frontend.Ads().CloseButtonRect(frontend.ScreenPixels())));
    Frames(1);
    EXPECT_FALSE(frontend.Ads().HasFullScreen());
    EXPECT_EQ(outcome.completed, 0);
    EXPECT_EQ(outcome.closed, 1);
    // Neither the click beside the button nor the one that closed the ad may reach the game.
    EXPECT_EQ(jumper->presses + jumper->releases, 0);
}

// On a phone the close button keeps clear of the notch and rounded corners (the top and right
// insets), where a press may not reach the page, and still closes the ad.
TEST_F(DesktopFixture, TheCloseButtonKeepsInsideThePhonesInsets) {
    constexpr float TOP = 0.06f;
    constexpr float RIGHT = 0.08f;
    // Insets are fractions of the screen in the order top, right, bottom, left.
    frontend.SetSafeInsets({TOP, RIGHT, 0, 0});
    AdOutcome outcome;
    frontend.ShowAd(Video(outcome, 5));
    Frames(1);
    Vector2 screen = frontend.ScreenPixels();
    Rect close = frontend.Ads().CloseButtonRect(screen);
    // On a screen 540 pixels wide, a right inset of 0.08 leaves the button's right edge at 496.8
    // at most.
    EXPECT_LE(close.x + close.width, screen.x * (1 - RIGHT));
    EXPECT_LE(close.y + close.height, screen.y * (1 - TOP));
    PushClick(Middle(close));
    Frames(1);
    EXPECT_FALSE(frontend.Ads().HasFullScreen());
    EXPECT_EQ(outcome.closed, 1);
}

TEST_F(DesktopFixture, WatchingAVideoToTheEndCompletesItOnceBeforeTheClose) {
    AdOutcome outcome;
    frontend.ShowAd(Video(outcome, 2));
    // Five half seconds make 2.5 s for a 2 s video, so the last step would show a completion
    // reported twice.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(frontend.RunFrame(runtime, 0.5f));
    }
    EXPECT_EQ(outcome.completed, 1);
    EXPECT_EQ(outcome.closed, 0);
    EXPECT_TRUE(frontend.Ads().HasFullScreen());  // it stays until closed
    PushClick(Middle(frontend.Ads().CloseButtonRect(frontend.ScreenPixels())));
    Frames(1);
    EXPECT_EQ(outcome.closed, 1);
}

// A rewarded video, which the player asked for, at once.
TEST_F(DesktopFixture, FullScreenAdCoversTheScreenWithItsCountdown) {
    Frames(1);
    Screenshot before = frontend.Capture(runtime);
    AdOutcome outcome;
    frontend.ShowAd(Video(outcome, 5));
    Frames(1);
    Screenshot shown = frontend.Capture(runtime);
    // The blue button under it is hidden by the house-ad card.
    EXPECT_LT(before.At(270, 150).r, 0.3f);
    // The same pixel was blue, with little red, before the ad; the light card raises its red.
    EXPECT_GT(shown.At(270, 150).r, 0.8f);
    Rect close = frontend.Ads().CloseButtonRect(frontend.ScreenPixels());
    int light = 0;
    // Counts light pixels along the button's middle row, which the label's glyphs cross.
    for (int x = static_cast<int>(close.x); x < static_cast<int>(close.x + close.width); ++x) {
        light += shown.At(x, static_cast<int>(close.y + close.height / 2)).r > 0.8f ? 1 : 0;
    }
    EXPECT_GT(light, 3) << "the close button's label";
}

// At the bottom of a window; on a phone, just above its home bar, whose strip stays the game's.
TEST_F(DesktopFixture, BannerSitsAboveTheBottomInsetAndTakesPressesOnIt) {
    // A plain red picture lets single pixels tell the banner from the game around it.
    frontend.ShowAd({AdKind::Banner,
                     std::make_shared<Texture2D>(
                         2, 1, std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}),
                     0, nullptr, nullptr});
    struct Case {
        const char* what;
        float bottomInset;
        float bannerY;
    };
    const Vector2 screen = frontend.ScreenPixels();
    ASSERT_EQ(screen.y, 960);
    // The screen is 960 pixels high, so an inset of 0.05 lifts the banner by 48 pixels.
    for (Case test : {Case{"a window", 0, 0}, Case{"a phone's home bar", 0.05f, 48}}) {
        SCOPED_TRACE(test.what);
        frontend.SetSafeInsets({0, 0, test.bottomInset, 0});
        Frames(1);
        Rect banner = AdOverlay::BannerRect(screen, test.bottomInset);
        EXPECT_FLOAT_EQ(banner.width, 480);  // 320 points of a 360-point-wide screen
        EXPECT_FLOAT_EQ(banner.height, 75);
        EXPECT_EQ(banner.y, test.bannerY);
        auto red = [](Color pixel) { return pixel.r > 0.95f && pixel.g < 0.05f; };
        Screenshot shot = frontend.Capture(runtime);
        int middle = static_cast<int>(Middle(banner).x);
        // The probes lie one pixel inside the bottom and top edges and one pixel beyond the top,
        // so a banner slightly off in place or height is noticed.
        EXPECT_TRUE(red(shot.At(middle, static_cast<int>(banner.y + 1))));
        EXPECT_TRUE(red(shot.At(middle, static_cast<int>(banner.y + banner.height - 1))));
        EXPECT_FALSE(red(shot.At(middle, static_cast<int>(banner.y + banner.height + 1))));
        // The counter runs on across the cases, so each one compares with its own starting value.
        int releases = jumper->releases;
        PushClick(Middle(banner));
        Frames(1);
        EXPECT_EQ(jumper->releases, releases) << "the banner took the press";
        // Only the phone case has a strip below the banner; the press lands at half its height, 24
        // pixels up.
        if (banner.y > 0) {
            EXPECT_FALSE(red(shot.At(middle, static_cast<int>(banner.y - 1))));
            PushClick({Middle(banner).x, banner.y / 2});
            Frames(1);
            EXPECT_EQ(jumper->releases, releases + 1) << "a press under the banner";
        }
    }
    EXPECT_EQ(clicks->clicks, 0);
    frontend.HideBanner();
    int releases = jumper->releases;
    // The same spot that the banner took presses on now belongs to the game again.
    PushClick(Middle(AdOverlay::BannerRect(screen, 0.05f)));
    Frames(1);
    EXPECT_EQ(jumper->releases, releases + 1);
}

// The ad service's interstitial, as it reaches the window: out of view for half a second, while
// the game goes on showing and presses go to nothing, then in view with its full countdown and a
// close button that works.
TEST_F(DesktopFixture, AnInterstitialComesIntoViewHalfASecondAfterItsShow) {
    Frames(1);
    DesktopAdScreen adScreen(frontend.Ads());
    AdOutcome outcome;
    adScreen.ShowFullScreen(
        AdScreen::FullScreenKind::Interstitial, "", [&outcome] { ++outcome.completed; },
        [&outcome] { ++outcome.closed; });
    // The button's place is known before the ad is in view, so a press can be aimed at it too
    // early.
    const Rect close = frontend.Ads().CloseButtonRect(frontend.ScreenPixels());
    // One press each where the close button will be, on the game's own button and on an empty spot
    // of the game.
    const Vector2 presses[] = {
        Middle(close), Center(*button->GetComponent<RectTransform>()), {60, 620}};
    // Each press is queued after its frame and handled in the next one, so the third is handled by
    // the frame after the loop. Three steps of 0.125 s leave the ad just short of its half second.
    for (Vector2 press : presses) {
        ASSERT_TRUE(frontend.RunFrame(runtime, 0.125f));
        EXPECT_LT(frontend.Capture(runtime).At(270, 150).r, 0.3f) << "the button still shows";
        PushClick(press);
    }
    // The fourth step completes the half second and brings the ad into view.
    ASSERT_TRUE(frontend.RunFrame(runtime, 0.125f));
    EXPECT_EQ(outcome.closed, 0) << "the close button was not yet there";
    EXPECT_EQ(clicks->clicks, 0);
    EXPECT_EQ(jumper->presses + jumper->releases, 0);
    EXPECT_GT(frontend.Capture(runtime).At(270, 150).r, 0.8f) << "the ad's card covers it";
    // The wait is not taken from the countdown, which still stands at its full five seconds.
    EXPECT_EQ(frontend.Ads().SecondsLeft(), 5);

    PushClick(Middle(close));
    Frames(1);
    EXPECT_FALSE(frontend.Ads().HasFullScreen());
    EXPECT_EQ(outcome.closed, 1);
    EXPECT_EQ(outcome.completed, 0);
    EXPECT_EQ(jumper->presses + jumper->releases, 0);
}

TEST_F(DesktopFixture, AccountPickerReturnsWhatThePlayerChose) {
    const std::vector<std::string> known{"小明", "Alice", "青蛙王子"};
    Frames(1);
    Vector2 screen = frontend.ScreenPixels();
    // Laid out like the dialog the front end shows, to find where to click.
    AccountPickerDialog layout(known);
    struct Case {
        const char* what;
        // Queues the input before the dialog opens, because PickAccount does not return until the
        // player has chosen or cancelled.
        std::function<void()> act;
        // Empty when the player cancelled.
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a known account", [&] { PushClick(Middle(layout.RowRect(1, screen))); }, "Alice"},
        {"a typed name, trimmed",
         [&] {
             // Text still being composed is not part of the name; only the committed input that
             // follows counts.
             PushText(SDL_TEXTEDITING, "xin");
             PushText(SDL_TEXTINPUT, "  新玩家 ");
             PushKey(SDLK_RETURN);
         },
         "新玩家"},
        {"the confirm button",
         [&] {
             PushText(SDL_TEXTINPUT, "蛙");
             PushClick(Middle(layout.ConfirmRect(screen)));
         },
         "蛙"},
        {"backspace takes a whole character",
         [&] {
             // Each of these characters takes three bytes in UTF-8, and one backspace must remove
             // all three.
             PushText(SDL_TEXTINPUT, "青蛙");
             PushKey(SDLK_BACKSPACE);
             PushKey(SDLK_RETURN);
         },
         "青"},
        {"a blank name is not taken",
         [&] {
             PushText(SDL_TEXTINPUT, "   ");
             // Return leaves the dialog open on a blank name, so the cancel click is what ends
             // this case.
             PushKey(SDLK_RETURN);
             PushClick(Middle(layout.CancelRect(screen)));
         },
         std::nullopt},
        {"escape cancels", [&] { PushKey(SDLK_ESCAPE); }, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test.act();
        EXPECT_EQ(frontend.PickAccount(runtime, known), test.expected);
    }
    EXPECT_EQ(jumper->presses + jumper->releases, 0);
    // The single frame is the one run before the first dialog.
    EXPECT_EQ(runtime.FrameCount(), 1u) << "the game waits while the dialog is up";
}

TEST_F(DesktopFixture, ClosingTheWindowCancelsTheAccountPicker) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(frontend.PickAccount(runtime, {"小明"}), std::nullopt);
    // Cancelling the picker must not use up the quit: the next frame still reports that the window
    // is closing.
    EXPECT_FALSE(frontend.RunFrame(runtime, FRAME));
}

TEST(AccountPickerDialogTest, LongNamesStopAtTheLimitAndLongListsAtTheRowLimit) {
    AccountPickerDialog dialog(std::vector<std::string>(10, "x"));
    EXPECT_EQ(dialog.RowCount(), AccountPickerDialog::MAX_ROWS);
    std::string longName;
    // Five characters over the limit, typed in one go, so the text has to be cut rather than
    // refused.
    for (size_t i = 0; i < AccountPickerDialog::MAX_NAME_LENGTH + 5; ++i) {
        longName += "蛙";
    }
    dialog.Type(longName);
    dialog.Confirm();
    ASSERT_TRUE(dialog.IsDone());
    // The limit counts characters while substr counts bytes, and this character takes three bytes
    // in UTF-8: a limit of 4 would keep 12 bytes.
    EXPECT_EQ(*dialog.Choice(), longName.substr(0, AccountPickerDialog::MAX_NAME_LENGTH * 3));
}

}  // namespace
}  // namespace frogjump::platform::test
