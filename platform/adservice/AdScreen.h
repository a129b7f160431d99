#pragma once

#include <functional>
#include <string>

namespace frogjump::platform {

// Where house ads appear to the player: the desktop front end's overlay. Without one (headless
// runs) the settings' scripted viewer watches full-screen ads and banners are shown to nobody.
class AdScreen {
  public:
    enum class FullScreenKind { Interstitial, RewardedVideo };

    virtual ~AdScreen() = default;

    // Called on the thread that asked for the show (the main thread). `watched` when the player
    // saw the ad to its end, then `closed` once when it goes; closing early calls only `closed`.
    virtual void ShowFullScreen(FullScreenKind kind, const std::string& creative,
                                std::function<void()> watched, std::function<void()> closed) = 0;
    // Called on the service's worker thread when a banner has loaded.
    virtual void ShowBanner(const std::string& creative) = 0;
};

}  // namespace frogjump::platform
