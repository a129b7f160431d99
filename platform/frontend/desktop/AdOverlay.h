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
// bottom centre, just above the part a phone keeps for its home bar (a point being a 360th of
// the screen width, as on a phone, or a 640th of its height where that is less), and one
// full-screen ad at a time, with its countdown and close button, which takes every press while
// it is up.
//
// An interstitial comes unasked at a break in play (a fall), so it comes into view only
// INTERSTITIAL_APPEAR_SECONDS after it was shown, and the player first sees what led to it; its
// countdown starts when it comes into view. A rewarded video, which the player asked for, comes
// into view at once.
class AdOverlay {
  public:
    static constexpr float INTERSTITIAL_APPEAR_SECONDS = 0.5f;

    // Replaces the banner, or the full-screen ad (the one replaced is dropped silently).
    void Show(AdContent content);
    void HideBanner() { _banner.reset(); }
    bool HasBanner() const { return _banner.has_value(); }
    // A full-screen ad is up, in view or about to come into view: it takes every press.
    bool HasFullScreen() const { return _fullScreen.has_value(); }
    bool IsFullScreenInView() const { return _fullScreen && _fullScreen->untilInView == 0; }
    // Whole seconds left on the full-screen ad's countdown, rounded up.
    int SecondsLeft() const;
    // The parts of the screen a phone keeps, as fractions of its height (top, bottom) and width
    // (right): the banner sits above its home bar, the close button inside its notch and corners.
    void SetInsets(float top, float right, float bottom) {
        _topInset = top;
        _rightInset = right;
        _bottomInset = bottom;
    }

    // Brings a full-screen ad into view and runs its countdown with the frame's game time.
    void Update(float deltaSeconds);

    // The banner's place on a screen whose bottom `bottomInset` (a fraction of its height) the
    // phone keeps.
    static Rect BannerRect(Vector2 screen, float bottomInset);
    Rect CloseButtonRect(Vector2 screen) const;

    // Whether the ads take this press (at screen pixels from the lower-left); the release of a
    // press they took comes to Release.
    bool Press(Vector2 position, Vector2 screen);
    void Release(Vector2 position, Vector2 screen);

    void Draw(Painter2D& painter, UiRenderer& ui, GpuTextureCache& textures, Vector2 screen) const;

  private:
    struct FullScreen {
        AdContent content;
        // Game time until it comes into view, then its countdown.
        float untilInView;
        float remaining;
        bool completed = false;
    };
    void DrawCreative(Painter2D& painter, UiRenderer& ui, GpuTextureCache& textures,
                      const AdContent& ad, const Rect& area, bool fit) const;

    std::optional<AdContent> _banner;
    std::optional<FullScreen> _fullScreen;
    bool _closePressed = false;
    float _topInset = 0;
    float _rightInset = 0;
    float _bottomInset = 0;
};

}  // namespace frogjump::platform
