/*
 * Gives each ad kind its own load and show sequence on top of the shared HouseAd state. A show
 * first passes BeginShow, then its opening, reward and closing events are raised from jobs on the
 * service's worker, not inside Show itself. With a screen, the player's actions decide when the
 * later jobs are posted; without one, a timed job plays the viewer.
 */
#include "platform/adservice/AdKinds.h"

#include "platform/adservice/HouseAdService.h"

namespace frogjump::platform {

BannerView::BannerView(HouseAdService& service, std::string adUnitId, AdSize size,
                       AdPosition position)
    : HouseAd(service), _adUnitId(std::move(adUnitId)), _size(size), _position(position) {}

void BannerView::LoadAd(const AdRequest& request) {
    StartLoad(request, _adUnitId);
}

void BannerView::Loaded() {
    // Without a screen nothing is drawn, yet the banner still counts as shown, since IsShown looks
    // only at the load and destroy state.
    if (std::shared_ptr<AdScreen> screen = Service().Screen()) {
        screen->ShowBanner(Creative());
    }
}

InterstitialAd::InterstitialAd(HouseAdService& service, std::string adUnitId)
    : HouseAd(service), _adUnitId(std::move(adUnitId)) {}

void InterstitialAd::LoadAd(const AdRequest& request) {
    StartLoad(request, _adUnitId);
}

void InterstitialAd::Show() {
    if (!BeginShow("Interstitial")) {
        return;
    }
    AdWorker& worker = Service().Worker();
    // The jobs hold this shared pointer, so the ad outlives them even if its owner lets go during
    // the show.
    auto self = std::static_pointer_cast<InterstitialAd>(shared_from_this());
    worker.Post(AdWorker::Milliseconds(0), [self] {
        // The ad may be destroyed between posting and running, so liveness is tested when the job
        // runs.
        if (self->IsLive()) {
            self->OnAdOpening.Raise(self.get(), EventArgs{});
        }
    });
    auto close = [self] {
        if (self->IsLive()) {
            // The show is ended before the event, so a handler already finds the ad out of its
            // showing state.
            self->EndShow();
            self->OnAdClosed.Raise(self.get(), EventArgs{});
        }
    };
    if (std::shared_ptr<AdScreen> screen = Service().Screen()) {
        // The screen's callbacks only post, which keeps the handlers on the worker whichever
        // thread the screen calls from. An interstitial has no use for the watched callback.
        screen->ShowFullScreen(
            AdScreen::FullScreenKind::Interstitial, Creative(), [] {},
            [&worker, close] { worker.Post(AdWorker::Milliseconds(0), close); });
        return;
    }
    worker.Post(AdWorker::Milliseconds(Service().Settings().viewMilliseconds), close);
}

void RewardBasedVideoAd::LoadAd(const AdRequest& request, const std::string& adUnitId) {
    StartLoad(request, adUnitId);
}

void RewardBasedVideoAd::Show() {
    if (!BeginShow("Reward based video")) {
        return;
    }
    const HouseAdSettings& settings = Service().Settings();
    AdWorker& worker = Service().Worker();
    auto self = std::static_pointer_cast<RewardBasedVideoAd>(shared_from_this());
    worker.Post(AdWorker::Milliseconds(0), [self] {
        self->OnAdOpening.Raise(self.get(), EventArgs{});
        self->OnAdStarted.Raise(self.get(), EventArgs{});
    });
    Reward reward;
    reward.type = settings.rewardType;
    reward.amount = settings.rewardAmount;
    // The reward is captured by value, fixed at the time of the show.
    auto rewarded = [self, reward] { self->OnAdRewarded.Raise(self.get(), reward); };
    auto close = [self] {
        self->EndShow();
        self->OnAdClosed.Raise(self.get(), EventArgs{});
    };
    if (std::shared_ptr<AdScreen> screen = Service().Screen()) {
        screen->ShowFullScreen(
            AdScreen::FullScreenKind::RewardedVideo, Creative(),
            [&worker, rewarded] { worker.Post(AdWorker::Milliseconds(0), rewarded); },
            [&worker, close] { worker.Post(AdWorker::Milliseconds(0), close); });
        return;
    }
    bool watches = settings.viewer == HeadlessViewer::WatchToReward;
    // Reward and close share one job, so nothing else the worker runs can fall between them, and
    // the reward comes first.
    worker.Post(AdWorker::Milliseconds(settings.viewMilliseconds), [rewarded, close, watches] {
        if (watches) {
            rewarded();
        }
        close();
    });
}

}  // namespace frogjump::platform
