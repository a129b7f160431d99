/*
 * Turns one game frame into a picture and carries pointer, wheel, key and typing events to whoever
 * owns them at that moment. Input goes to the picker while one is set, otherwise to the ads or
 * through the router to the canvases. Step hands the pointer events gathered since the previous
 * step to the runtime, and Draw then lays out, records and, where needed, paints the result. Draw
 * also stores the canvases it showed, and later presses are tested against that list rather than
 * against the current scene. UpdateTextFocus links the router's focus to the editing buffer that
 * Type, Compose and PressKey work on.
 */
#include "platform/frontend/GameScreen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Runtime.h"
#include "platform/frontend/desktop/AccountPickerDialog.h"
#include "platform/frontend/desktop/GpuTextureCache.h"
#include "platform/frontend/desktop/Painter2D.h"
#include "platform/frontend/desktop/SceneContents.h"
#include "platform/frontend/desktop/SceneFramebuffer.h"
#include "platform/frontend/desktop/SceneRenderer.h"
#include "platform/frontend/desktop/TextCache.h"
#include "platform/frontend/desktop/TextRasterizer.h"
#include "platform/frontend/desktop/UiRenderer.h"
#include "platform/services/Clock.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

GameScreen::GameScreen(std::unique_ptr<TextRasterizer> rasterizer, Vector2 layoutSize,
                       std::function<void(bool)> wantText)
    : _layoutSize(layoutSize),
      _wantText(std::move(wantText)),
      _textures(std::make_unique<GpuTextureCache>()),
      _painter(std::make_unique<Painter2D>()),
      _texts(std::make_unique<TextCache>(std::move(rasterizer))),
      _sceneRenderer(std::make_unique<SceneRenderer>(*_textures)),
      _uiRenderer(std::make_unique<UiRenderer>(*_painter, *_textures, *_texts)) {
    // The installed pointer leads into _texts, so it must not outlive this screen.
    TextMetrics::Install(&_texts->Metrics());
}

// The body runs before the members are destroyed, so the metrics are withdrawn while the text
// cache behind them still exists.
GameScreen::~GameScreen() {
    TextMetrics::Install(nullptr);
}

void GameScreen::SetSafeInsets(ScreenInsets insets) {
    auto fraction = [](float value) {
        // The finite test comes first because clamp would let a NaN through. The cap leaves at
        // least a tenth of the screen between opposite insets: 0.6 on both sides becomes 0.45 on
        // both.
        return std::isfinite(value) ? std::clamp(value, 0.0f, 0.45f) : 0.0f;
    };
    _insets = {fraction(insets.top), fraction(insets.right), fraction(insets.bottom),
               fraction(insets.left)};
    // The left inset is not passed on: the banner is centred and the close button sits at the top
    // right.
    _ads.SetInsets(_insets.top, _insets.right, _insets.bottom);
    _redraw = true;
}

void GameScreen::SetPicker(AccountPickerDialog* picker) {
    _picker = picker;
    // Called even when the answer is unchanged. Removing the picker still reports true if a field
    // is being edited.
    _wantText(WantsText());
}

float GameScreen::GameSeconds(double realSeconds) {
    // A frame of 0.016 s passes unchanged, one of 3 s becomes 0.25 s, and a negative time becomes
    // 0.
    return std::clamp(static_cast<float>(realSeconds), 0.0f, MAX_FRAME_SECONDS);
}

void GameScreen::Step(Runtime& runtime, float deltaSeconds) {
    runtime.GetClock().FollowSystemUtc();
    // First the ads, with the time since the last frame, over which they were up: one the game
    // shows in this frame starts counting with the next.
    _ads.Update(deltaSeconds);
    // Taking the events must precede Frame, so that the game's code sees this step's input and not
    // the previous one's.
    runtime.GetInput().BeginFrame(_router.TakeGameEvents());
    runtime.Frame(deltaSeconds);
}

std::vector<Canvas*> GameScreen::ShownCanvases() const {
    std::vector<Canvas*> canvases;
    // A canvas may have been destroyed or disabled since it was drawn, so each reference is
    // checked again. The topmost-first order is kept, and the list is empty before the first Draw.
    for (const Ref<Canvas>& canvas : _shownCanvases) {
        if (canvas && canvas->IsActiveAndEnabled()) {
            canvases.push_back(canvas.Get());
        }
    }
    return canvases;
}

void GameScreen::Pointer(PointerChange change, Vector2 position, Vector2 screen) {
    if (_picker != nullptr) {
        if (change == PointerChange::Press) {
            _picker->Press(position, screen);
        } else if (change == PointerChange::Release) {
            _picker->Release(position, screen);
        }
        // The picker is modal: moves are dropped too, and nothing reaches the ads or the router.
        return;
    }
    std::vector<Canvas*> canvases = ShownCanvases();
    switch (change) {
        case PointerChange::Press:
            _adsOwnPress = _ads.Press(position, screen);
            if (!_adsOwnPress) {
                _router.Press(position, canvases);
            }
            break;
        case PointerChange::Release:
            // A press the game got before an ad came up still ends in the game.
            if (_adsOwnPress) {
                // Cleared before the release is passed on, since that can run the ad's closing
                // handler.
                _adsOwnPress = false;
                _ads.Release(position, screen);
            } else {
                _router.Release(position, canvases);
            }
            break;
        case PointerChange::Move:
            _router.Move(position, canvases);
            break;
    }
}

void GameScreen::Wheel(Vector2 position, float notches) {
    // A banner does not block the wheel; a full-screen ad does, even before it is in view.
    if (_picker == nullptr && !_ads.HasFullScreen()) {
        _router.Wheel(position, notches, ShownCanvases());
    }
}

void GameScreen::Type(std::string_view utf8) {
    if (_picker != nullptr) {
        _picker->Type(utf8);
    } else if (_editing && _editingField) {
        _editing->Insert(utf8);
        // The text is read back from the buffer rather than appended here, so the field holds
        // exactly what the buffer accepted.
        _editingField->text = _editing->Text();
    }
}

void GameScreen::Compose(std::string utf8) {
    if (_picker != nullptr) {
        _picker->Compose(std::move(utf8));
    } else if (_editing) {
        _editing->SetComposition(std::move(utf8));
    }
}

void GameScreen::PressKey(Key key) {
    if (_picker != nullptr) {
        switch (key) {
            case Key::Backspace:
                _picker->Backspace();
                break;
            case Key::Confirm:
                _picker->Confirm();
                break;
            case Key::Cancel:
                _picker->Cancel();
                break;
        }
        return;
    }
    if (!_editing || !_editingField) {
        return;
    }
    if (key == Key::Backspace) {
        _editing->Backspace();
        _editingField->text = _editing->Text();
    } else {
        // Confirm and Cancel do the same here. Typed text is already in the field, so Cancel does
        // not restore the earlier text; the buffer is dropped at the next UpdateTextFocus.
        _router.ClearFocus();
    }
}

void GameScreen::UpdateTextFocus() {
    InputField* focused = _router.Focused();
    // The second half catches a field destroyed while being edited: both pointers are then null,
    // yet the buffer still exists and has to be dropped.
    if (focused == _editingField.Get() && (focused != nullptr) == _editing.has_value()) {
        return;
    }
    _editingField = focused;
    if (focused == nullptr) {
        _editing.reset();
    } else {
        _editing.emplace(focused->text);
    }
    // Asked only after _editing has changed, because WantsText reads it.
    _wantText(WantsText());
}

Rect GameScreen::SafeArea(Vector2 pixels, const ScreenInsets& insets) {
    // The banner's band, above the bottom inset, is kept clear whether or not a banner shows,
    // so that the layout does not jump when one comes.
    Rect banner = AdOverlay::BannerRect(pixels, insets.bottom);
    // On 720 by 1280 pixels with insets of 0.1 at the top and 0.05 at the bottom, the banner
    // covers 64 to 164, so the area runs from 164 to 1152 and is 988 high.
    float left = insets.left * pixels.x;
    float right = pixels.x - insets.right * pixels.x;
    float bottom = banner.y + banner.height;
    float top = pixels.y - insets.top * pixels.y;
    // At least one pixel each way keeps the scale computed in FitCanvases above zero.
    return {left, bottom, std::max(right - left, 1.0f), std::max(top - bottom, 1.0f)};
}

void GameScreen::FitCanvases(const SceneContents& contents, Vector2 pixels) const {
    if (pixels.x <= 0 || pixels.y <= 0) {
        return;  // minimised
    }
    Rect safeArea = SafeArea(pixels, _insets);
    // The layout's short side fits the screen's short side and its long side the long one, so
    // that a turned screen shows the same sizes and the layouts anchor to the edges between.
    float layoutLong = std::max(_layoutSize.x, _layoutSize.y);
    float layoutShort = std::min(_layoutSize.x, _layoutSize.y);
    // For a 360 by 640 layout on 1280 by 720 pixels without insets, the safe area is 1280 by 664.
    // The long sides give 2 and the short sides about 1.84, so the smaller, 1.84, is used and both
    // fit.
    float scale = std::min(std::max(safeArea.width, safeArea.height) / layoutLong,
                           std::min(safeArea.width, safeArea.height) / layoutShort);
    for (Canvas* canvas : contents.canvases) {
        canvas->SetScreenSize(pixels);
        canvas->SetSafeArea(safeArea);
        canvas->SetScaleFactor(scale);
        canvas->UpdateLayout();
    }
}

SceneFramebuffer* GameScreen::SceneTarget(Vector2 pixels, float scale) {
    if (scale >= 1 || _offscreenRefused) {
        // Full resolution needs no offscreen picture, so its memory is given back.
        _sceneFramebuffer.reset();
        return nullptr;
    }
    if (_sceneFramebuffer == nullptr) {
        _sceneFramebuffer = std::make_unique<SceneFramebuffer>();
    }
    try {
        _sceneFramebuffer->Resize(pixels * scale);
    } catch (const std::exception& error) {
        Log::Warning(
            fmt::format("The scene is drawn at the screen's resolution: {}", error.what()));
        // Remembered for the life of this screen, so the attempt and its warning are not repeated
        // every frame.
        _offscreenRefused = true;
        _sceneFramebuffer.reset();
    }
    return _sceneFramebuffer.get();
}

bool GameScreen::Draw(Runtime& runtime, Vector2 pixels, bool always, float sceneScale) {
    SceneContents contents = SceneContents::Collect(runtime);
    FitCanvases(contents, pixels);
    // Taken after FitCanvases, and compared below with the signature of the last frame actually
    // drawn.
    std::vector<std::uint32_t> scene = contents.Signature();
    _painter->Begin(pixels, _textures->White());
    // Borrows pointers from the router and the edit buffer, so it is good for this call only.
    UiLooks looks{_router.Hovered(), _router.Pressed(), _editingField.Get(),
                  _editing ? &*_editing : nullptr};
    for (const Canvas* canvas : contents.canvases) {
        _uiRenderer->Draw(*canvas, looks);
    }
    _ads.Draw(*_painter, *_uiRenderer, *_textures, pixels);
    if (_picker != nullptr) {
        _picker->Draw(*_painter, *_uiRenderer, pixels);
    }
    // Canvases are drawn bottom to top, so the reversed list lets hit testing start with the
    // topmost. It is refreshed even when painting is skipped.
    _shownCanvases.assign(contents.canvases.rbegin(), contents.canvases.rend());
    // A still screen is drawn once: the screen keeps showing it, and software OpenGL would
    // otherwise spend a core on drawing it again and again.
    bool draw = always || _redraw || scene != _lastScene || !_painter->SameAsLastFrame();
    // The UI has been recorded by now in either case, since SameAsLastFrame needs it for the
    // comparison; only the GL drawing is saved.
    if (draw) {
        if (SceneFramebuffer* sceneTarget = SceneTarget(pixels, sceneScale)) {
            sceneTarget->BeginDrawing();
            _drawnMeshes = _sceneRenderer->Draw(contents, sceneTarget->Pixels());
            sceneTarget->Present(pixels);
        } else {
            _drawnMeshes = _sceneRenderer->Draw(contents, pixels);
        }
        // Submitted after the 3D view, at full resolution, so that the UI lies over it.
        _painter->Submit();
        _lastScene = std::move(scene);
        _redraw = false;
        ++_framesDrawn;
    }
    // Cache upkeep runs on skipped frames too, and comes after Submit so that textures are not
    // dropped while recorded drawing still needs them.
    _texts->EndFrame();
    _textures->Purge();
    return draw;
}

}  // namespace frogjump::platform
