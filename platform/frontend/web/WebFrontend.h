#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/frontend/GameScreen.h"
#include "platform/frontend/web/RenderScale.h"

namespace frogjump::platform {

class AccountPickerDialog;
class Runtime;
class WebAudioDevice;

// The game in a browser page: a WebGL 2 canvas drawn by the game's screen, pointer events
// (mouse or touch, the first pointer down), wheel and key events from the page, one frame per
// animation frame. The page sizes the canvas (portrait, letterboxed on a landscape screen, at
// most two device pixels per CSS pixel); every press is mapped into its drawing-buffer pixels,
// counted from the lower-left corner. When frames come too slowly the 3D view is drawn at
// fewer pixels than the canvas, under the UI drawn at the canvas's own. Sound goes to Web
// Audio.
class WebFrontend {
  public:
    WebFrontend();
    ~WebFrontend();
    WebFrontend(const WebFrontend&) = delete;
    WebFrontend& operator=(const WebFrontend&) = delete;

    // Makes the WebGL 2 context on the page's canvas; fails when the browser has none.
    void Open();
    // One frame, `realSeconds` after the last; an unchanged frame is not drawn again.
    void RunFrame(Runtime& runtime, double realSeconds);

    AdOverlay& Ads() { return _screen->Ads(); }
    std::uint64_t FramesDrawn() const { return _screen->FramesDrawn(); }
    // The share of the canvas's resolution the 3D view is drawn at now.
    float SceneScale() const { return _sceneScale.Value(); }
    // The interactive sign-in's chooser, drawn over the running game. Fails when the player
    // cancels.
    Task<std::string> PickAccount(std::vector<std::string> knownAccounts);

    // From the page's script.
    void OnPointer(GameScreen::PointerChange change, Vector2 pixel);
    void OnWheel(Vector2 pixel, float notches);
    void OnText(const std::string& utf8);
    void OnKey(const std::string& key);
    void OnSafeArea(GameScreen::ScreenInsets insets) { _screen->SetSafeInsets(insets); }
    // Where a control is drawn, in drawing-buffer pixels from the lower-left corner, so that
    // the page's script (and a test driving it) can press it: the account picker's "Field",
    // "Confirm" and "Cancel" while it is up, the full-screen ad's "AdClose" once it is in
    // view, otherwise the first active object of that name. None when nothing of that name
    // shows.
    std::optional<Rect> ControlRect(const std::string& name) const;

  private:
    Vector2 DrawingBufferPixels() const;
    void FinishPicker();

    int _context = 0;
    std::unique_ptr<GameScreen> _screen;
    std::shared_ptr<WebAudioDevice> _audio;
    std::unique_ptr<AccountPickerDialog> _picker;
    std::optional<Completion<std::string>> _pickerChoice;
    // Follows how fast drawn frames come; the UI is always drawn at the canvas's resolution.
    RenderScale _sceneScale;
    bool _lastFrameDrawn = false;
};

}  // namespace frogjump::platform
