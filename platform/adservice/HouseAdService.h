#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "platform/adservice/AdKinds.h"
#include "platform/adservice/AdScreen.h"
#include "platform/adservice/AdSettings.h"
#include "platform/adservice/AdWorker.h"

namespace frogjump::platform {

// The mobile advertising service of this game: it serves house ads (the settings' creatives)
// with the fill, load delay and failures its settings ask for, and raises the ads' events on
// its worker thread. Safe to call from any thread.
class HouseAdService {
  public:
    // Fails with std::invalid_argument when the settings name no house ad to serve.
    HouseAdService(HouseAdSettings settings, AdWorker::Mode mode);
    ~HouseAdService();
    HouseAdService(const HouseAdService&) = delete;
    HouseAdService& operator=(const HouseAdService&) = delete;

    // The process's service, configured by AdSettings::Shared(). Its ads keep to the runtime
    // clock, which headless runs step, unless the window asked for real time before first use.
    static HouseAdService& Shared();
    // Before the first Shared(): its events come from a worker thread in real time, as those of
    // a real ad service do, while the player watches the window. Fails with std::logic_error
    // once the shared service runs.
    static void RunSharedInRealTime();

    // Full-screen ads pause an iOS app while displayed; there is nothing to pause here.
    void SetiOSAppPauseOnBackground(bool pause);
    bool PausesOnBackground() const;
    // Loads fail until the service has been initialised with an application id.
    void Initialize(const std::string& appId);
    bool IsInitialized() const;

    std::shared_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size,
                                             AdPosition position);
    std::shared_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId);
    const std::shared_ptr<RewardBasedVideoAd>& RewardBasedVideo() const { return _rewardedVideo; }

    const HouseAdSettings& Settings() const { return _settings; }
    AdWorker& Worker() { return _worker; }
    // Whether an interstitial or a rewarded video is on screen: from its show until its close
    // (or its destruction). Safe from any thread.
    bool IsShowingFullScreen() const { return _fullScreenShows.load() > 0; }
    // Shows later ads on `screen` instead of the scripted viewer; none goes back to the viewer.
    void SetScreen(std::shared_ptr<AdScreen> screen);
    std::shared_ptr<AdScreen> Screen() const;
    // Ends the worker; nothing is raised afterwards. Programs call it before they exit.
    void Shutdown() { _worker.Stop(); }

  private:
    friend class HouseAd;
    struct Fill {
        bool filled;
        std::string creativeOrMessage;
    };
    // Decides what one load of `adUnitId` brings.
    Fill DrawFill(const std::string& adUnitId);
    void FullScreenBegan() { ++_fullScreenShows; }
    void FullScreenEnded() { --_fullScreenShows; }

    const HouseAdSettings _settings;
    mutable std::mutex _mutex;
    std::string _appId;
    std::shared_ptr<AdScreen> _screen;
    bool _pauseOnBackground = false;
    std::mt19937 _fillDraws;
    size_t _nextCreative = 0;
    std::shared_ptr<RewardBasedVideoAd> _rewardedVideo;
    std::atomic<int> _fullScreenShows{0};
    // Last: jobs on the worker may use everything above, so it stops first.
    AdWorker _worker;
};

}  // namespace frogjump::platform
