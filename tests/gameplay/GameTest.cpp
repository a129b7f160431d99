#include <gtest/gtest.h>

#include <algorithm>

#include "ads/GoogleMobileAdsManager.h"
#include "tests/gameplay/GameSceneFixture.h"

namespace frogjump::gameplay::testing {
namespace {

class GameTest : public GameSceneTest {
  protected:
    int Logged(const std::string& text) const {
        auto lines = log.Texts(LogLevel::Information);
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }

    // Drops the frog into the fall volume and lets the run end.
    void Fall() {
        ASSERT_TRUE(DropIntoTheFallVolume());
        // Long enough for the scripted viewer to close an interstitial and the next to load.
        StepSeconds(1);
    }
};

// Headless ads keep to the runtime clock, so the next interstitial has loaded by the time of
// the next fall, and every third fall or so shows one.
TEST_F(GameTest, AboutOneFallInThreeShowsAnInterstitial) {
    auto& ads = ads::GoogleMobileAdsManager::instance();
    ads.Initialize();
    ads.RequestInterstitial();
    StepSeconds(0.5f);
    log.Clear();

    constexpr int FALLS = 300;
    for (int fall = 0; fall < FALLS; ++fall) {
        SceneManager::LoadScene(scenes::GAME_SCENE);
        StepSeconds(0.5f);
        events.clear();
        Fall();
    }

    EXPECT_EQ(Logged("Interstitial is not ready yet"), 0);
    int shown = Logged("HandleInterstitialOpened event received");
    EXPECT_EQ(Logged("HandleInterstitialClosed event received"), shown);
    // Binomial with p = 1/3 has a standard deviation of about 8 around 100: a chance of one in
    // two or one in four lies far outside.
    EXPECT_GE(shown, 80);
    EXPECT_LE(shown, 120);
}

}  // namespace
}  // namespace frogjump::gameplay::testing
