#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "ads/GoogleMobileAdsManager.h"
#include "gameplay/Game.h"
#include "gameplay/effects/SinkBeforeResult.h"
#include "platform/adservice/HouseAdService.h"
#include "platform/frontend/desktop/DesktopAdScreen.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"
#include "tests/app/WindowScreensFixture.h"

namespace frogjump::app::testing {
namespace {

using namespace platform;

// Frames of a 64th of a second, which add up to half a second exactly.
constexpr float STEP = 1.0f / 64;

// "Game" in a phone-sized window, with the process's ad service showing its ads there as the
// game does (on the runtime clock, which the test steps).
class InterstitialAtFallTest : public WindowScreensFixture {
  protected:
    void SetUp() override {
        WindowScreensFixture::SetUp();
        static std::once_flag initialized;
        std::call_once(initialized, [] { Ads().Initialize(); });
        HouseAdService::Shared().SetScreen(std::make_shared<DesktopAdScreen>(frontend.Ads()));
    }
    void TearDown() override {
        HouseAdService::Shared().SetScreen(nullptr);
        WindowScreensFixture::TearDown();
    }

    static ads::GoogleMobileAdsManager& Ads() { return ads::GoogleMobileAdsManager::instance(); }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(frontend.RunFrame(runtime, STEP));
        }
    }
    static GameObject& ResultPanel() {
        return *Find("GameManager")->GetComponent<gameplay::Game>()->resultUI;
    }
    // Drops the frog beside its stage and steps to the frame of the fall.
    void Fall() {
        GameObject& frog = *Find("Frog");
        Vector3 beside = frog.GetTransform().Position() - Vector3{2, 0, 0};
        frog.GetTransform().SetPosition({beside.x, 0.1f, beside.z});
        frog.GetComponent<Rigidbody>()->SetVelocity(Vector3::Zero());
        for (int frame = 0; frame < 64 && !ResultPanel().IsActiveSelf(); ++frame) {
            Step(1);
        }
        ASSERT_TRUE(ResultPanel().IsActiveSelf()) << "the frog never fell";
    }

    LogCapture log;
};

// The interstitial is shown at the fall, as always; the player sees the frog sink for half a
// second, then the ad, in the same frame as the result panel under it.
TEST_P(InterstitialAtFallTest, ComesIntoViewWithTheResultPanelAfterTheFrogHasSunk) {
    int falls = 0;
    while (!frontend.Ads().HasFullScreen()) {
        ASSERT_LT(++falls, 30) << "no fall showed an interstitial";
        Ads().RequestInterstitial();
        SceneManager::LoadScene("Game");
        Step(64);  // the frog comes to rest; the interstitial loads in a fifth of a second
        Fall();
    }
    EXPECT_EQ(ResultPanel().GetTransform().LocalScale(), Vector3::Zero());
    int sinking = 0;
    while (!frontend.Ads().IsFullScreenInView()) {
        ASSERT_LT(sinking, 64);
        EXPECT_EQ(ResultPanel().GetTransform().LocalScale(), Vector3::Zero()) << sinking;
        Step(1);
        ++sinking;
    }
    EXPECT_EQ(sinking, static_cast<int>(gameplay::SinkBeforeResult::SECONDS / STEP));
    EXPECT_NE(ResultPanel().GetTransform().LocalScale(), Vector3::Zero());
    EXPECT_TRUE(log.Contains(LogLevel::Information, "HandleInterstitialOpened event received"))
        << "opened at the fall";
    EXPECT_FALSE(log.Contains(LogLevel::Information, "HandleInterstitialClosed event received"));

    Click(Middle(frontend.Ads().CloseButtonRect(frontend.ScreenPixels())));
    Step(2);
    EXPECT_FALSE(frontend.Ads().HasFullScreen());
    EXPECT_TRUE(log.Contains(LogLevel::Information, "HandleInterstitialClosed event received"));
    Click(Middle(PixelRect("BackButton")));
    Frames(3);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Main");
}

INSTANTIATE_TEST_SUITE_P(Phone, InterstitialAtFallTest, ::testing::Values(WindowSize{390, 844}),
                         SizeName);

}  // namespace
}  // namespace frogjump::app::testing
