#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Task.h"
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
class SceneRenderer;
class TextCache;
class UiRenderer;
class WebAudioDevice;
struct SceneContents;

// The game in a browser page: a WebGL 2 canvas drawn with the desktop renderer's code, pointer
// events (mouse or touch, the first pointer down) and key events from the page, one frame per
// animation frame. The page sizes the canvas (portrait, letterboxed on a landscape screen);
// every press is mapped into its drawing-buffer pixels, counted from the lower-left corner.
// Sound goes to Web Audio.
class WebFrontend {
  public:
    // Longest frame time handed to the runtime: after a hidden tab the game slows down rather
    // than jumping ahead.
    static constexpr float MAX_FRAME_SECONDS = 0.1f;

    WebFrontend();
    ~WebFrontend();
    WebFrontend(const WebFrontend&) = delete;
    WebFrontend& operator=(const WebFrontend&) = delete;

    // Makes the WebGL 2 context on the page's canvas; fails when the browser has none.
    void Open();
    void RunFrame(Runtime& runtime, float deltaSeconds);

    AdOverlay& Ads() { return _ads; }
    // The interactive sign-in's chooser, drawn over the running game. Fails when the player
    // cancels.
    Task<std::string> PickAccount(std::vector<std::string> knownAccounts);

    // From the page's script.
    void OnPointer(int change, Vector2 pixel);
    void OnText(const std::string& utf8);
    void OnKey(const std::string& key);

  private:
    enum class PointerChange { Press, Release, Move };

    std::vector<Canvas*> ShownCanvases() const;
    void UpdateTextFocus();
    void FinishPicker();
    void FitCanvases(const SceneContents& contents, Vector2 pixels) const;
    void Draw(Runtime& runtime);

    int _context = 0;
    Vector2 _pixels;
    std::unique_ptr<GpuTextureCache> _textures;
    std::unique_ptr<Painter2D> _painter;
    std::unique_ptr<TextCache> _texts;
    std::unique_ptr<SceneRenderer> _sceneRenderer;
    std::unique_ptr<UiRenderer> _uiRenderer;
    std::shared_ptr<WebAudioDevice> _audio;
    PointerRouter _router;
    AdOverlay _ads;
    std::unique_ptr<AccountPickerDialog> _picker;
    std::optional<Completion<std::string>> _pickerChoice;
    Ref<InputField> _editingField;
    std::optional<TextEditBuffer> _editing;
    std::vector<Ref<Canvas>> _shownCanvases;
    bool _adsOwnPress = false;
};

}  // namespace frogjump::platform
