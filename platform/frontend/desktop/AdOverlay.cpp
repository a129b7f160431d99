/*
 * Keeps at most one banner and one full-screen ad, counts the latter down, and draws both over the
 * game. Show puts an ad in its slot, Update moves it from waiting to in view to completed, and a
 * press and release on the close button remove it. Completion and closing are separate events with
 * separate handlers, and each handler is run only after the overlay's own state is settled, so it
 * may call Show. Rectangles are computed from the screen size on each call, so drawing and hit
 * testing agree.
 */
#include "platform/frontend/desktop/AdOverlay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/frontend/desktop/GpuTextureCache.h"
#include "platform/frontend/desktop/UiRenderer.h"

namespace frogjump::platform {

namespace {

constexpr float PHONE_WIDTH_POINTS = 360;
constexpr float PHONE_HEIGHT_POINTS = 640;
constexpr Color SHADE{0, 0, 0, 0.92f};
constexpr Color CARD{0.93f, 0.93f, 0.9f, 1};
constexpr Color CARD_TEXT{0.35f, 0.35f, 0.35f, 1};
constexpr Color BUTTON{0.2f, 0.2f, 0.2f, 0.85f};
constexpr Color BUTTON_PRESSED{0.35f, 0.35f, 0.35f, 0.85f};
constexpr Color WHITE{1, 1, 1, 1};

// A point as on a phone of this screen's size: a wide window counts as a phone as tall as the
// window, so that the banner keeps a phone's share of the height instead of growing with the
// width.
float Point(Vector2 screen) {
    // A 720 by 1280 screen gives 2 pixels per point; a 1280 by 720 window gives 1.125, limited by
    // its height.
    return std::min(screen.x / PHONE_WIDTH_POINTS, screen.y / PHONE_HEIGHT_POINTS);
}

}  // namespace

void AdOverlay::Show(AdContent content) {
    // A new banner replaces the old one and leaves a full-screen ad alone.
    if (content.kind == AdKind::Banner) {
        _banner = std::move(content);
        return;
    }
    // A negative countdown counts as zero, which completes at the first Update with the ad in
    // view.
    float seconds = std::max(content.countdownSeconds, 0.0f);
    float untilInView = content.kind == AdKind::Interstitial ? INTERSTITIAL_APPEAR_SECONDS : 0;
    // A full-screen ad already up is replaced without either of its handlers being run.
    _fullScreen = FullScreen{std::move(content), untilInView, seconds};
    // A press begun on the previous ad's button must not close the new one.
    _closePressed = false;
}

int AdOverlay::SecondsLeft() const {
    // Rounded up, so 2.1 seconds shows as 3 and zero appears only when the time is really over.
    return _fullScreen ? static_cast<int>(std::ceil(_fullScreen->remaining)) : 0;
}

void AdOverlay::Update(float deltaSeconds) {
    // Stopping once completed is what makes onCompleted run a single time per ad.
    if (!_fullScreen || _fullScreen->completed) {
        return;
    }
    // What is left of the frame after it came into view counts down.
    float wait = std::min(_fullScreen->untilInView, deltaSeconds);
    // With 0.1 s of waiting left and a frame of 0.25 s, the wait takes 0.1 and the countdown gets
    // the other 0.15.
    _fullScreen->untilInView -= wait;
    deltaSeconds -= wait;
    if (_fullScreen->untilInView > 0) {
        return;
    }
    _fullScreen->remaining = std::max(_fullScreen->remaining - deltaSeconds, 0.0f);
    // The exact comparison works because max above stops the value at precisely zero.
    if (_fullScreen->remaining == 0) {
        _fullScreen->completed = true;
        // Copied out: the handler may show the next ad, replacing this one.
        auto completed = _fullScreen->content.onCompleted;
        if (completed) {
            completed();
        }
    }
}

Rect AdOverlay::BannerRect(Vector2 screen, float bottomInset) {
    float point = Point(screen);
    // 320 by 50 points, centred and rounded to whole pixels. On 720 by 1280 with a bottom inset of
    // 0.05 that is x 40, y 64, 640 by 100.
    return {std::round((screen.x - 320 * point) / 2), std::round(bottomInset * screen.y),
            std::round(320 * point), std::round(50 * point)};
}

Rect AdOverlay::CloseButtonRect(Vector2 screen) const {
    float point = Point(screen);
    float height = std::round(44 * point);
    float width = std::round(72 * point);
    // Set 12 points in from the top and right insets. On 720 by 1280 without insets the button is
    // 144 by 88 at (552, 1168).
    return {screen.x * (1 - _rightInset) - width - 12 * point,
            screen.y * (1 - _topInset) - height - 12 * point, width, height};
}

bool AdOverlay::Press(Vector2 position, Vector2 screen) {
    if (_fullScreen) {
        // Before it comes into view a press goes to nothing.
        _closePressed = IsFullScreenInView() && CloseButtonRect(screen).Contains(position);
        // Every press is claimed while a full-screen ad exists, so none falls through to the game.
        return true;
    }
    // A press on the banner is claimed as well, though Release does nothing with it.
    return _banner && BannerRect(screen, _bottomInset).Contains(position);
}

void AdOverlay::Release(Vector2 position, Vector2 screen) {
    if (!_fullScreen) {
        return;
    }
    // Both ends of the press must be on the button; sliding off before letting go cancels. The
    // countdown is not consulted, so closing early means onCompleted never runs.
    bool close = _closePressed && CloseButtonRect(screen).Contains(position);
    _closePressed = false;
    if (close) {
        // Moved out first because reset destroys the ad that holds it. Calling it after the reset
        // keeps an ad shown by the handler from being wiped.
        auto closed = std::move(_fullScreen->content.onClosed);
        _fullScreen.reset();
        if (closed) {
            closed();
        }
    }
}

void AdOverlay::Draw(Painter2D& painter, UiRenderer& ui, GpuTextureCache& textures,
                     Vector2 screen) const {
    float point = Point(screen);
    if (_banner) {
        DrawCreative(painter, ui, textures, *_banner, BannerRect(screen, _bottomInset), false);
    }
    // Past this point a full-screen ad exists and may be dereferenced. The banner is already
    // painted, so the shade covers it.
    if (!IsFullScreenInView()) {
        return;
    }
    painter.Fill({0, 0, screen.x, screen.y}, SHADE);
    // The top 80 points are left free for the status text and the close button.
    Rect area{0, 0, screen.x, screen.y - 80 * point};
    DrawCreative(painter, ui, textures, _fullScreen->content, area, true);
    int textSize = static_cast<int>(18 * point);
    Rect close = CloseButtonRect(screen);
    painter.Fill(close, _closePressed ? BUTTON_PRESSED : BUTTON);
    ui.DrawText("关闭", textSize, Painter2D::Corners(close), close.Size(),
                TextAlignment::MiddleCenter, WHITE, false);
    // The seconds show until completion; after that a rewarded video announces its reward and
    // other kinds show nothing.
    std::string status =
        _fullScreen->completed
            ? (_fullScreen->content.kind == AdKind::RewardedVideo ? "已获得奖励" : "")
            : fmt::format("{} 秒", SecondsLeft());
    // Ends 12 points short of the button: with 2 pixels per point and the button at x 552, the
    // text spans 24 to 528.
    Rect statusArea{12 * point, close.y, close.x - 24 * point, close.height};
    ui.DrawText(status, textSize, Painter2D::Corners(statusArea), statusArea.Size(),
                TextAlignment::MiddleLeft, WHITE, false);
}

void AdOverlay::DrawCreative(Painter2D& painter, UiRenderer& ui, GpuTextureCache& textures,
                             const AdContent& ad, const Rect& area, bool fit) const {
    if (ad.image == nullptr) {
        painter.Fill(area, CARD);
        // The label scales with the area: a banner 100 pixels high gets size 40, while a
        // full-screen area 1120 high gets 89.
        ui.DrawText("广告", static_cast<int>(area.height * (fit ? 0.08f : 0.4f)),
                    Painter2D::Corners(area), area.Size(), TextAlignment::MiddleCenter, CARD_TEXT,
                    false);
        return;
    }
    Rect target = area;
    if (fit) {
        // Whole and undistorted, centred in the area.
        float scale = std::min(area.width / static_cast<float>(ad.image->Width()),
                               area.height / static_cast<float>(ad.image->Height()));
        // A 1080 by 1080 image in an area of 720 by 1120 is scaled by two thirds to 720 by 720,
        // leaving 200 pixels above and below. Without fit, the image is stretched over the whole
        // area.
        float width = static_cast<float>(ad.image->Width()) * scale;
        float height = static_cast<float>(ad.image->Height()) * scale;
        target = {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width,
                  height};
    }
    painter.Draw(Painter2D::Corners(target), Painter2D::BottomUpUv(), WHITE,
                 textures.Get(ad.image));
}

}  // namespace frogjump::platform
