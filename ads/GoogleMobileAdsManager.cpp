/*
 * Creates, loads and shows three kinds of ads through one service object and turns the rewarded
 * video's events into a task's result. Initialize fetches the rewarded video and must run before
 * it can be requested; the banner and the interstitial are built anew with each request, with
 * their handlers attached before loading starts. A closed interstitial or video asks for its
 * successor from its close handler. The pending show is stored under _mutex, then taken out once
 * by whichever of the reward and close handlers comes first. The remaining handlers only log.
 */
#include "ads/GoogleMobileAdsManager.h"

#include <fmt/format.h>

#include <utility>

#include "platform/services/Log.h"

namespace frogjump::ads {

using namespace platform;

// The ids are read from the settings on the first call and kept, so a later change to the settings
// does not reach this manager. The language makes that first construction run once even if two
// threads arrive together.
GoogleMobileAdsManager& GoogleMobileAdsManager::instance() {
    // Never destroyed: the service's worker may still call the handlers while the process ends.
    static GoogleMobileAdsManager* manager =
        new GoogleMobileAdsManager(HouseAdService::Shared(), AdSettings::Shared().ids);
    return *manager;
}

GoogleMobileAdsManager::GoogleMobileAdsManager(HouseAdService& service, AdUnitIds ids)
    : _service(service), _ids(std::move(ids)) {}

void GoogleMobileAdsManager::Initialize() {
    _service.SetiOSAppPauseOnBackground(true);
    _service.Initialize(_ids.appId);
    // One video object serves every load, which is why its handlers are attached here and not with
    // each request. Until this line has run, the null checks stop requests and shows of it.
    rewardBasedVideo = _service.RewardBasedVideo();
    RewardBasedVideoAd& video = *rewardBasedVideo;
    video.OnAdLoaded.Add(this, &GoogleMobileAdsManager::HandleRewardBasedVideoLoaded);
    video.OnAdFailedToLoad.Add(this, &GoogleMobileAdsManager::HandleRewardBasedVideoFailedToLoad);
    video.OnAdOpening.Add(this, &GoogleMobileAdsManager::HandleRewardBasedVideoOpened);
    video.OnAdStarted.Add(this, &GoogleMobileAdsManager::HandleRewardBasedVideoStarted);
    video.OnAdRewarded.Add(this, &GoogleMobileAdsManager::HandleRewardBasedVideoRewarded);
    video.OnAdClosed.Add(this, &GoogleMobileAdsManager::HandleRewardBasedVideoClosed);
    video.OnAdLeavingApplication.Add(
        this, &GoogleMobileAdsManager::HandleRewardBasedVideoLeftApplication);
}

void GoogleMobileAdsManager::RequestBanner() {
    if (bannerView) {
        bannerView->Destroy();
    }
    bannerView = _service.CreateBanner(_ids.banner, AdSize::Banner(), AdPosition::Bottom);
    BannerView& banner = *bannerView;
    banner.OnAdLoaded.Add(this, &GoogleMobileAdsManager::HandleOnAdLoaded);
    banner.OnAdFailedToLoad.Add(this, &GoogleMobileAdsManager::HandleOnAdFailedToLoad);
    banner.OnAdOpening.Add(this, &GoogleMobileAdsManager::HandleOnAdOpened);
    banner.OnAdClosed.Add(this, &GoogleMobileAdsManager::HandleOnAdClosed);
    banner.OnAdLeavingApplication.Add(this, &GoogleMobileAdsManager::HandleOnAdLeavingApplication);
    banner.LoadAd(NewRequest());
}

void GoogleMobileAdsManager::RequestInterstitial() {
    // Called from the close handler on the service's thread as well as from the main thread.
    std::lock_guard lock(_mutex);
    if (interstitial) {
        interstitial->Destroy();
    }
    // The lock spans the whole exchange, so Interstitial() on another thread sees either the old
    // ad or the new one with its handlers attached and its load asked for.
    interstitial = _service.CreateInterstitial(_ids.interstitial);
    InterstitialAd& ad = *interstitial;
    ad.OnAdLoaded.Add(this, &GoogleMobileAdsManager::HandleInterstitialLoaded);
    ad.OnAdFailedToLoad.Add(this, &GoogleMobileAdsManager::HandleInterstitialFailedToLoad);
    ad.OnAdOpening.Add(this, &GoogleMobileAdsManager::HandleInterstitialOpened);
    ad.OnAdClosed.Add(this, &GoogleMobileAdsManager::HandleInterstitialClosed);
    ad.OnAdLeavingApplication.Add(this, &GoogleMobileAdsManager::HandleInterstitialLeftApplication);
    ad.LoadAd(NewRequest());
}

void GoogleMobileAdsManager::RequestRewardBasedVideo() {
    if (!rewardBasedVideo) {
        Log::Error("GoogleMobileAdsManager: Initialize must come before RequestRewardBasedVideo");
        return;
    }
    rewardBasedVideo->LoadAd(NewRequest(), _ids.rewardedVideo);
}

std::shared_ptr<InterstitialAd> GoogleMobileAdsManager::Interstitial() const {
    std::lock_guard lock(_mutex);
    // The caller gets its own share of the ownership, so the object outlives a replacement by
    // RequestInterstitial on the other thread.
    return interstitial;
}

void GoogleMobileAdsManager::ShowInterstitial() {
    // Works on its own pointer with the mutex already released, so the check and the show concern
    // the same ad and neither holds up the close handler.
    std::shared_ptr<InterstitialAd> ad = Interstitial();
    if (ad && ad->IsLoaded()) {
        ad->Show();
    } else {
        Log::Info("Interstitial is not ready yet");
    }
}

Task<bool> GoogleMobileAdsManager::ShowRewardBasedVideo() {
    if (!rewardBasedVideo || !rewardBasedVideo->IsLoaded()) {
        Log::Info("Reward based video ad is not ready yet");
        co_return true;
    }
    Completion<bool> show;
    {
        // Stored before Show, because the reward or close event can arrive on the service's thread
        // at once and would find nothing to complete. The block ends the lock before the coroutine
        // suspends, as TakePendingShow needs the same mutex.
        std::lock_guard lock(_mutex);
        _rewardVideoTcs = show;
    }
    rewardBasedVideo->Show();
    co_return co_await show.GetTask();
}

AdRequest GoogleMobileAdsManager::NewRequest() const {
    return AdRequest::Builder().AddTestDevice(_ids.testDevice).Build();
}

std::optional<Completion<bool>> GoogleMobileAdsManager::TakePendingShow() {
    std::lock_guard lock(_mutex);
    // Empties the field in the same locked step as reading it. With a reward followed by a close,
    // the first call gets the pending show and the second gets nullopt, so no false follows the
    // true. The lock is gone before the caller sets the result.
    return std::exchange(_rewardVideoTcs, std::nullopt);
}

void GoogleMobileAdsManager::HandleOnAdLoaded(HouseAd*, const EventArgs&) {
    Log::Info("HandleAdLoaded event received");
}

void GoogleMobileAdsManager::HandleOnAdFailedToLoad(HouseAd*, const AdFailedToLoadEventArgs& args) {
    Log::Info("HandleFailedToReceiveAd event received with message: " + args.message);
}

void GoogleMobileAdsManager::HandleOnAdOpened(HouseAd*, const EventArgs&) {
    Log::Info("HandleAdOpened event received");
}

void GoogleMobileAdsManager::HandleOnAdClosed(HouseAd*, const EventArgs&) {
    Log::Info("HandleAdClosed event received");
}

void GoogleMobileAdsManager::HandleOnAdLeavingApplication(HouseAd*, const EventArgs&) {
    Log::Info("HandleAdLeavingApplication event received");
}

void GoogleMobileAdsManager::HandleInterstitialLoaded(HouseAd*, const EventArgs&) {
    Log::Info("HandleInterstitialLoaded event received");
}

void GoogleMobileAdsManager::HandleInterstitialFailedToLoad(HouseAd*,
                                                            const AdFailedToLoadEventArgs& args) {
    Log::Info("HandleInterstitialFailedToLoad event received with message: " + args.message);
}

void GoogleMobileAdsManager::HandleInterstitialOpened(HouseAd*, const EventArgs&) {
    Log::Info("HandleInterstitialOpened event received");
}

void GoogleMobileAdsManager::HandleInterstitialClosed(HouseAd*, const EventArgs&) {
    // _mutex must not be held here: RequestInterstitial locks it, and a std::mutex cannot be
    // locked twice by one thread.
    RequestInterstitial();
    Log::Info("HandleInterstitialClosed event received");
}

void GoogleMobileAdsManager::HandleInterstitialLeftApplication(HouseAd*, const EventArgs&) {
    Log::Info("HandleInterstitialLeftApplication event received");
}

void GoogleMobileAdsManager::HandleRewardBasedVideoLoaded(HouseAd*, const EventArgs&) {
    Log::Info("HandleRewardBasedVideoLoaded event received");
}

void GoogleMobileAdsManager::HandleRewardBasedVideoFailedToLoad(
    HouseAd*, const AdFailedToLoadEventArgs& args) {
    Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}

void GoogleMobileAdsManager::HandleRewardBasedVideoOpened(HouseAd*, const EventArgs&) {
    Log::Info("HandleRewardBasedVideoOpened event received");
}

void GoogleMobileAdsManager::HandleRewardBasedVideoStarted(HouseAd*, const EventArgs&) {
    Log::Info("HandleRewardBasedVideoStarted event received");
}

void GoogleMobileAdsManager::HandleRewardBasedVideoRewarded(HouseAd*, const Reward& args) {
    // The reward itself settles the result, so the awaiting code need not wait for the player to
    // close the video.
    if (auto pending = TakePendingShow()) {
        pending->SetResult(true);
    }
    Log::Info(fmt::format("HandleRewardBasedVideoRewarded event received for {} {}", args.amount,
                          args.type));
}

void GoogleMobileAdsManager::HandleRewardBasedVideoClosed(HouseAd*, const EventArgs&) {
    if (auto pending = TakePendingShow()) {
        pending->SetResult(false);
    }
    RequestRewardBasedVideo();
    Log::Info("HandleRewardBasedVideoClosed event received");
}

void GoogleMobileAdsManager::HandleRewardBasedVideoLeftApplication(HouseAd*, const EventArgs&) {
    Log::Info("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace frogjump::ads
