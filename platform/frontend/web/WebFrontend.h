#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/frontend/GameScreen.h"

namespace frogjump::platform {

class AccountPickerDialog;
class Runtime;
class WebAudioDevice;

// The game in a browser page: a WebGL 2 canvas drawn by the game's screen, pointer events
// (mouse or touch, the first pointer down), wheel and key events from the page, one frame per
// animation frame. The page sizes the canvas (portrait, letterboxed on a landscape screen);
// every press is mapped into its drawing-buffer pixels, counted from the lower-left corner.
// Sound goes to Web Audio.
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
    // The interactive sign-in's chooser, drawn over the running game. Fails when the player
    // cancels.
    Task<std::string> PickAccount(std::vector<std::string> knownAccounts);

    // From the page's script.
    void OnPointer(GameScreen::PointerChange change, Vector2 pixel);
    void OnWheel(Vector2 pixel, float notches);
    void OnText(const std::string& utf8);
    void OnKey(const std::string& key);
    // Where a control is drawn, in drawing-buffer pixels from the lower-left corner, so that
    // the page's script (and a test driving it) can press it: the account picker's "Field",
    // "Confirm" and "Cancel" while it is up, the full-screen ad's "AdClose", otherwise the
    // first active object of that name. None when nothing of that name shows.
    std::optional<Rect> ControlRect(const std::string& name) const;

  private:
    Vector2 DrawingBufferPixels() const;
    void FinishPicker();

    int _context = 0;
    std::unique_ptr<GameScreen> _screen;
    std::shared_ptr<WebAudioDevice> _audio;
    std::unique_ptr<AccountPickerDialog> _picker;
    std::optional<Completion<std::string>> _pickerChoice;
};

}  // namespace frogjump::platform
