/*
 * Plays each kind of full-screen ad over the music and checks that the volume drops for its
 * duration and then returns. The ad manager and the ad service belong to the process, while the
 * runtime, scene and audio manager are rebuilt for each test. Stepping the driver moves an ad
 * through loading, showing and closing, so nothing waits in real time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "ads/GoogleMobileAdsManager.h"
#include "platform/adservice/AdSettings.h"
#include "platform/async/Task.h"
#include "platform/services/Preferences.h"
#include "tests/audio/AudioFixture.h"

namespace frogjump::audio::testing {
namespace {

using namespace platform;

// The process's ad manager and service, on the runtime clock that headless runs step, as the
// game uses them.
class MusicDuckingTest : public AudioFixture {
  protected:
    static constexpr float MUSIC_VOLUME = 0.8f;

    void SetUp() override {
        // The manager outlives the fixture, so it is initialized once per process, however often
        // the set-up runs.
        static std::once_flag initialized;
        std::call_once(initialized, [] { Ads().Initialize(); });
        LoadAndStart(AUDIO_SCENE);
        Manager().SetMusicVolume(MUSIC_VOLUME);
    }

    static ads::GoogleMobileAdsManager& Ads() { return ads::GoogleMobileAdsManager::instance(); }
    float MusicPlays() { return Manager().musicAudioSource->Volume(); }
    // Long enough for an ad to load, or for the scripted viewer to close one.
    void StepPastTheAd() {
        const HouseAdSettings& settings = HouseAdService::Shared().Settings();
        // Adding both delays lets one helper cover either wait, with 0.2 seconds to spare.
        driver.StepSeconds(
            static_cast<float>(settings.loadDelayMilliseconds + settings.viewMilliseconds) / 1000 +
            0.2f);
    }
};

TEST_F(MusicDuckingTest, TheMusicIsLowWhileAFullScreenAdPlaysAndComesBackAfter) {
    struct Case {
        const char* ad;
        std::function<void()> load;
        std::function<void()> show;
    };
    // Starts out completed with false, so the final check for true passes only if showing the
    // rewarded video replaced this task and the viewer earned the reward.
    Task<bool> video = FromResult(false);
    const Case cases[] = {
        {"interstitial", [] { Ads().RequestInterstitial(); }, [] { Ads().ShowInterstitial(); }},
        {"rewarded video", [] { Ads().RequestRewardBasedVideo(); },
         [&] { video = Ads().ShowRewardBasedVideo(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ad);
        c.load();
        StepPastTheAd();
        // Loading an ad must not duck anything; only showing it may.
        ASSERT_EQ(MusicPlays(), MUSIC_VOLUME);

        c.show();
        driver.StepFrames(2);
        EXPECT_FLOAT_EQ(MusicPlays(), MUSIC_VOLUME * AudioManager::DUCKED_MUSIC_SHARE);
        EXPECT_EQ(Manager().musicVolume(), MUSIC_VOLUME);

        StepPastTheAd();
        // Confirms that the ad has closed, so the volume below is the one after it.
        EXPECT_FALSE(HouseAdService::Shared().IsShowingFullScreen());
        EXPECT_EQ(MusicPlays(), MUSIC_VOLUME);
    }
    ASSERT_TRUE(video.IsCompleted());
    EXPECT_TRUE(video.Result());
    EXPECT_EQ(Preferences::GetFloat("musicVolume"), MUSIC_VOLUME);
}

}  // namespace
}  // namespace frogjump::audio::testing
