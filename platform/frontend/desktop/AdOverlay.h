#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/frontend/desktop/Painter2D.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Texture2D.h"

namespace frogjump::platform {

class GpuTextureCache;
class UiRenderer;

enum class AdKind { Banner, Interstitial, RewardedVideo };

// What the ad service hands over to show one advertisement. Full-screen ads run for
// `countdownSeconds` of game time; when the countdown ends `onCompleted` is called (for a
// rewarded video: it was watched to the end, the reward is earned). The close button can be
// pressed at any time and calls `onClosed`; closing before the end calls only `onClosed`, so no
// reward. Banners use neither callback.
struct AdContent {
    AdKind kind = AdKind::Banner;
    // The creative; without one a plain house-ad card is drawn.
    std::shared_ptr<const Texture2D> image;
    float countdownSeconds = 0;
    std::function<void()> onCompleted;
    std::function<void()> onClosed;
};

// Draws the ads over everything else: the banner of 320×50 density-independent points at the
// bottom centre (a point being a 360th of the screen width, as on a phone, or a 640th of its
// height where that is less), and one full-screen
// ad at a time, with its countdown and close button, which takes every press while it is up.
class AdOverlay {
  public:
    // Replaces the banner, or the full-screen ad (the one replaced is dropped silently).
    void Show(AdContent content);
    void HideBanner() { _banner.reset(); }
    bool HasBanner() const { return _banner.has_value(); }
    bool HasFullScreen() const { return _fullScreen.has_value(); }
    // Whole seconds left on the full-screen ad's countdown, rounded up.
    int SecondsLeft() const;

    // Runs the countdown with the frame's game time.
    void Update(float deltaSeconds);

    static Rect BannerRect(Vector2 screen);
    static Rect CloseButtonRect(Vector2 screen);

    // Whether the ads take this press (at screen pixels from the lower-left); the release of a
    // press they took comes to Release.
    bool Press(Vector2 position, Vector2 screen);
    void Release(Vector2 position, Vector2 screen);

    void Draw(Painter2D& painter, UiRenderer& ui, GpuTextureCache& textures, Vector2 screen) const;

  private:
    struct FullScreen {
        AdContent content;
        float remaining;
        bool completed = false;
    };
    void DrawCreative(Painter2D& painter, UiRenderer& ui, GpuTextureCache& textures,
                      const AdContent& ad, const Rect& area, bool fit) const;

    std::optional<AdContent> _banner;
    std::optional<FullScreen> _fullScreen;
    bool _closePressed = false;
};

}  // namespace frogjump::platform
