/*
 * Turns ad requests into overlay content: full-screen ads go straight to the overlay, while a
 * banner waits in a mutex-guarded slot until ShowPendingBanner passes one on from its caller's
 * thread.
 */
#include "platform/frontend/desktop/DesktopAdScreen.h"

#include "platform/frontend/desktop/AdOverlay.h"

namespace frogjump::platform {

void DesktopAdScreen::ShowFullScreen(FullScreenKind kind, const std::string&,
                                     std::function<void()> watched, std::function<void()> closed) {
    AdContent ad;
    ad.kind = kind == FullScreenKind::RewardedVideo ? AdKind::RewardedVideo : AdKind::Interstitial;
    ad.countdownSeconds = FULL_SCREEN_SECONDS;
    ad.onCompleted = std::move(watched);
    ad.onClosed = std::move(closed);
    _overlay.Show(std::move(ad));
}

void DesktopAdScreen::ShowBanner(const std::string& creative) {
    std::lock_guard lock(_mutex);
    _pendingBanner = creative;
}

void DesktopAdScreen::ShowPendingBanner() {
    {
        std::lock_guard lock(_mutex);
        if (!_pendingBanner) {
            return;
        }
        _pendingBanner.reset();
    }
    // Called after the lock is released; default content is a banner without an image, drawn as
    // the plain card.
    _overlay.Show(AdContent{});
}

}  // namespace frogjump::platform
