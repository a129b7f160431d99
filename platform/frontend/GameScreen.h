#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/frontend/desktop/AdOverlay.h"
#include "platform/frontend/desktop/PointerRouter.h"
#include "platform/frontend/desktop/TextEditBuffer.h"
#include "platform/ui/Canvas.h"

namespace frogjump::platform {

class AccountPickerDialog;
class GpuTextureCache;
class Painter2D;
class Runtime;
class SceneFramebuffer;
class SceneRenderer;
class TextCache;
class TextRasterizer;
class UiRenderer;
struct SceneContents;

// What the game shows on an OpenGL screen, a window's or a browser page's, and how the player's
// pointer, keys and typing reach it. The front end brings the events, the GL context and the
// text rasteriser. A frame is the scene's camera view, then the canvases in their sorting order
// fitted above the banner's band, then the ads and the account picker on top; a press goes to
// what the player saw under it: the picker, a full-screen ad, a UI control or the game (except
// that a full-screen ad takes every press from its show, also while it waits to come into
// view). Positions are screen pixels from the lower-left corner.
//
// The canvases keep to the safe area: the screen less the insets a phone reserves (a notch, the
// home bar) and less the banner's band just above the bottom inset.
class GameScreen {
  public:
    // Longest real-time frame handed to the runtime. Slower frames than that are a stall (a
    // hidden browser tab, a window being dragged), after which the game goes on where it was
    // rather than jumping ahead; any frame rate above it keeps the game on real time.
    static constexpr float MAX_FRAME_SECONDS = 0.25f;
    // The game time of a frame that took `realSeconds`: the same, so that countdowns and
    // glides keep real time however slowly frames come, up to MAX_FRAME_SECONDS.
    static float GameSeconds(double realSeconds);

    enum class PointerChange { Press, Release, Move };
    // Parts of the screen kept clear of the layout on each edge, as fractions of the screen's
    // height (top, bottom) or width (left, right).
    struct ScreenInsets {
        float top = 0;
        float right = 0;
        float bottom = 0;
        float left = 0;
    };
    enum class Key { Backspace, Confirm, Cancel };

    // Needs the GL context current. Canvases scale so that `layoutSize`, the screen size UI
    // layouts are authored for, fits. `wantText` hears whenever typing starts or stops being
    // wanted: a field has the focus, or the picker is up.
    GameScreen(std::unique_ptr<TextRasterizer> rasterizer, Vector2 layoutSize,
               std::function<void(bool)> wantText);
    ~GameScreen();
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    AdOverlay& Ads() { return _ads; }
    const AdOverlay& Ads() const { return _ads; }
    // None on a desktop window; a browser page hands over its safe-area insets. Values that are
    // not numbers count as none, and each is held to under half the screen.
    void SetSafeInsets(ScreenInsets insets);
    // The part of a screen of `pixels` that the canvases keep to: less the insets, and less the
    // banner's band above the bottom inset.
    static Rect SafeArea(Vector2 pixels, const ScreenInsets& insets);
    // The sign-in chooser, drawn over everything and taking every press, key and text while it
    // is set; none closes it.
    void SetPicker(AccountPickerDialog* picker);

    // One step of the game: the ads' countdown, the game's pointer changes since the last,
    // `deltaSeconds` of game time. UTC follows the system clock.
    void Step(Runtime& runtime, float deltaSeconds);

    void Pointer(PointerChange change, Vector2 position, Vector2 screen);
    // `notches` positive: away from the player, up the list.
    void Wheel(Vector2 position, float notches);
    void Type(std::string_view utf8);
    // The input method's text being composed, not yet typed.
    void Compose(std::string utf8);
    void PressKey(Key key);
    // Follows the UI's focus to the field that gets the typing.
    void UpdateTextFocus();

    // Draws the frame on a screen of `pixels` unless it would look exactly like the one
    // already shown (or `always`); answers whether it drew. Below a `sceneScale` of 1 the 3D
    // view is drawn at that share of the screen's resolution and stretched over it, under the
    // UI drawn at the screen's own.
    bool Draw(Runtime& runtime, Vector2 pixels, bool always, float sceneScale = 1);
    // The screen lost its picture (uncovered, resized): the next frame is drawn whatever it is.
    void Invalidate() { _redraw = true; }
    // Meshes that passed the view test in the last frame drawn.
    int LastDrawnMeshes() const { return _drawnMeshes; }
    std::uint64_t FramesDrawn() const { return _framesDrawn; }

  private:
    std::vector<Canvas*> ShownCanvases() const;
    void FitCanvases(const SceneContents& contents, Vector2 pixels) const;
    // The offscreen picture for the 3D view at `scale` of the screen's `pixels`, or none to draw
    // the view straight on the screen.
    SceneFramebuffer* SceneTarget(Vector2 pixels, float scale);
    bool WantsText() const { return _picker != nullptr || _editing.has_value(); }

    Vector2 _layoutSize;
    ScreenInsets _insets;
    std::function<void(bool)> _wantText;
    // In this order, so that what draws with the textures goes before them.
    std::unique_ptr<GpuTextureCache> _textures;
    std::unique_ptr<Painter2D> _painter;
    std::unique_ptr<TextCache> _texts;
    std::unique_ptr<SceneRenderer> _sceneRenderer;
    std::unique_ptr<UiRenderer> _uiRenderer;
    // The 3D view's own picture while it is drawn below the screen's resolution; none once the
    // GL has refused one, and the view is drawn on the screen.
    std::unique_ptr<SceneFramebuffer> _sceneFramebuffer;
    bool _offscreenRefused = false;
    PointerRouter _router;
    AdOverlay _ads;
    AccountPickerDialog* _picker = nullptr;
    // The field being typed into, and its text while editing.
    Ref<InputField> _editingField;
    std::optional<TextEditBuffer> _editing;
    // The canvases of the last frame drawn, topmost first: presses go to what the player saw.
    std::vector<Ref<Canvas>> _shownCanvases;
    // Whether the ads took the press being held, and so take its release.
    bool _adsOwnPress = false;
    int _drawnMeshes = 0;
    // The 3D view of the frame on screen, and whether the screen lost its picture.
    std::vector<std::uint32_t> _lastScene;
    bool _redraw = true;
    std::uint64_t _framesDrawn = 0;
};

}  // namespace frogjump::platform
