#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/adservice/AdScreen.h"

namespace frogjump::platform {

class AdOverlay;

// Puts the house-ad service's ads on the overlay a front end draws (the window's, the web
// page's): full-screen ads with their countdown and close button, and the banner at the bottom.
class DesktopAdScreen : public AdScreen {
  public:
    static constexpr float FULL_SCREEN_SECONDS = 5;

    explicit DesktopAdScreen(AdOverlay& overlay) : _overlay(overlay) {}

    void ShowFullScreen(FullScreenKind kind, const std::string& creative,
                        std::function<void()> watched, std::function<void()> closed) override;
    // Banners load on the service's worker; the main loop shows them with ShowPendingBanner.
    void ShowBanner(const std::string& creative) override;
    void ShowPendingBanner();

  private:
    AdOverlay& _overlay;
    std::mutex _mutex;
    std::optional<std::string> _pendingBanner;
};

}  // namespace frogjump::platform
