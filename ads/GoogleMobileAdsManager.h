#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/adservice/HouseAdService.h"
#include "platform/async/Task.h"

namespace frogjump::ads {

// The one place where the game talks to the ad service: a banner kept at the bottom of the
// screen, an interstitial and a rewarded video loaded ahead of time and reloaded after each
// close, and the rewarded video's outcome as an awaitable result.
//
// Operations are called on the main thread. The service raises its events on its own thread,
// so the handlers only log, complete the pending show and ask for the next ad; the interstitial
// and the pending show, which both threads touch, are guarded by a mutex.
class GoogleMobileAdsManager {
  public:
    // The process's manager, on the shared service; made on first use and never torn down.
    static GoogleMobileAdsManager& instance();

    GoogleMobileAdsManager(platform::HouseAdService& service, platform::AdUnitIds ids);
    GoogleMobileAdsManager(const GoogleMobileAdsManager&) = delete;
    GoogleMobileAdsManager& operator=(const GoogleMobileAdsManager&) = delete;

    void Initialize();
    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void ShowInterstitial();
    // True when the video earned its reward or when none was ready; false when it was closed
    // without the reward.
    platform::Task<bool> ShowRewardBasedVideo();

    std::shared_ptr<platform::BannerView> Banner() const { return bannerView; }
    std::shared_ptr<platform::InterstitialAd> Interstitial() const;

    // Banner events.
    void HandleOnAdLoaded(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleOnAdFailedToLoad(platform::HouseAd* sender,
                                const platform::AdFailedToLoadEventArgs& args);
    void HandleOnAdOpened(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleOnAdClosed(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleOnAdLeavingApplication(platform::HouseAd* sender, const platform::EventArgs& args);

    // Interstitial events.
    void HandleInterstitialLoaded(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleInterstitialFailedToLoad(platform::HouseAd* sender,
                                        const platform::AdFailedToLoadEventArgs& args);
    void HandleInterstitialOpened(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleInterstitialClosed(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleInterstitialLeftApplication(platform::HouseAd* sender,
                                           const platform::EventArgs& args);

    // Rewarded video events.
    void HandleRewardBasedVideoLoaded(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(platform::HouseAd* sender,
                                            const platform::AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleRewardBasedVideoStarted(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleRewardBasedVideoRewarded(platform::HouseAd* sender, const platform::Reward& args);
    void HandleRewardBasedVideoClosed(platform::HouseAd* sender, const platform::EventArgs& args);
    void HandleRewardBasedVideoLeftApplication(platform::HouseAd* sender,
                                               const platform::EventArgs& args);

  private:
    // Every request registers the test device.
    platform::AdRequest NewRequest() const;
    // Takes the pending show, if any, so that it is completed exactly once.
    std::optional<platform::Completion<bool>> TakePendingShow();

    platform::HouseAdService& _service;
    const platform::AdUnitIds _ids;
    mutable std::mutex _mutex;
    std::shared_ptr<platform::BannerView> bannerView;
    std::shared_ptr<platform::InterstitialAd> interstitial;  // guarded by _mutex
    std::shared_ptr<platform::RewardBasedVideoAd> rewardBasedVideo;
    std::optional<platform::Completion<bool>> _rewardVideoTcs;  // guarded by _mutex
};

}  // namespace frogjump::ads
