#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/frontend/desktop/AdOverlay.h"
#include "platform/frontend/desktop/PointerRouter.h"
#include "platform/frontend/desktop/Screenshot.h"
#include "platform/frontend/desktop/TextEditBuffer.h"
#include "platform/frontend/desktop/WindowOptions.h"
#include "platform/ui/Canvas.h"

union SDL_Event;

namespace frogjump::platform {

class AccountPickerDialog;
class GpuTextureCache;
class Painter2D;
class Runtime;
class SceneRenderer;
class SdlAudioDevice;
class TextCache;
class UiRenderer;
class Window;
struct SceneContents;

// The game in a desktop window. Each frame it hands the pointer's changes to the runtime (a
// press on a UI control goes to the control instead), steps the runtime, and draws the scene's
// camera view, the canvases and the ads on top. Sound goes to SDL2_mixer when there is an
// output, otherwise the runtime keeps its silent recorder.
class DesktopFrontend {
  public:
    // Longest frame time handed to the runtime: after a stall the game slows down rather than
    // jumping ahead.
    static constexpr float MAX_FRAME_SECONDS = 0.1f;
    static constexpr float SCREENSHOT_FRAME_SECONDS = 1.0f / 60.0f;
    // Shortest real-time frame: without a working vertical sync (software OpenGL, a virtual
    // display) a still screen would otherwise be drawn hundreds of times a second.
    static constexpr double MIN_FRAME_SECONDS = 1.0 / 60.0;

    DesktopFrontend();
    ~DesktopFrontend();
    DesktopFrontend(const DesktopFrontend&) = delete;
    DesktopFrontend& operator=(const DesktopFrontend&) = delete;

    // Opens the window, the OpenGL context, the font and the sound output. Fails with a clear
    // message when there is no display, no OpenGL 3.3 or no Chinese font; a missing sound
    // output only warns.
    void Open(const WindowOptions& options = {});
    bool IsOpen() const { return _window != nullptr; }

    // One frame with the real time since the previous one (at most 60 a second), or with a
    // chosen frame time. UTC follows the system clock either way. False once the player has
    // closed the window.
    bool RunFrame(Runtime& runtime);
    bool RunFrame(Runtime& runtime, float deltaSeconds);
    // Frames until the window is closed or `until` says to stop.
    void Run(Runtime& runtime, const std::function<bool()>& until = {});

    // Draws the current state again and reads it back, without stepping the runtime.
    Screenshot Capture(Runtime& runtime);
    void SaveScreenshot(Runtime& runtime, const std::string& path);
    // `--screenshot PATH --frames N`: N frames of SCREENSHOT_FRAME_SECONDS, then the PNG.
    void RenderFramesToPng(Runtime& runtime, int frames, const std::string& path);

    // The ad views; the ad service shows and hides through these.
    void ShowAd(AdContent content) { _ads.Show(std::move(content)); }
    void HideBanner() { _ads.HideBanner(); }
    const AdOverlay& Ads() const { return _ads; }
    AdOverlay& Ads() { return _ads; }

    // Interactive sign-in: shows the account picker over the current scene, which is drawn but
    // not stepped, until the player picks a known account, confirms a new display name or
    // cancels. None when cancelled or when the window was closed.
    std::optional<std::string> PickAccount(Runtime& runtime,
                                           const std::vector<std::string>& knownAccounts);

    Vector2 ScreenPixels() const;
    // Window points (as SDL events carry them) of a screen pixel, for tests that push events.
    Vector2 PixelToPoint(Vector2 pixel) const;
    // Meshes that passed the view test in the last frame drawn.
    int LastDrawnMeshes() const { return _drawnMeshes; }
    // Frames actually drawn: a frame that would look exactly like the last is not drawn again.
    std::uint64_t FramesDrawn() const { return _framesDrawn; }

  private:
    enum class PointerChange { Press, Release, Move };

    double SecondsSinceLastFrame() const;
    void ConnectAudio(Runtime& runtime);
    void PumpEvents();
    std::vector<Canvas*> ShownCanvases() const;
    void HandleEvent(const SDL_Event& event, const std::vector<Canvas*>& canvases);
    void HandlePointer(PointerChange change, Vector2 position,
                       const std::vector<Canvas*>& canvases);
    void HandleKey(int key);
    void UpdateTextFocus();
    void FitCanvases(const SceneContents& contents) const;
    // Draws the frame unless it would look exactly like the one on screen (or `always`);
    // answers whether it drew.
    bool DrawScene(Runtime& runtime, bool always);

    WindowOptions _options;
    std::unique_ptr<Window> _window;
    std::unique_ptr<GpuTextureCache> _textures;
    std::unique_ptr<Painter2D> _painter;
    std::unique_ptr<TextCache> _texts;
    std::unique_ptr<SceneRenderer> _sceneRenderer;
    std::unique_ptr<UiRenderer> _uiRenderer;
    std::shared_ptr<SdlAudioDevice> _audio;
    PointerRouter _router;
    AdOverlay _ads;
    AccountPickerDialog* _picker = nullptr;
    // The field being typed into, and its text while editing.
    Ref<InputField> _editingField;
    std::optional<TextEditBuffer> _editing;
    // The canvases of the last frame drawn, topmost first: presses go to what the player saw.
    std::vector<Ref<Canvas>> _shownCanvases;
    std::optional<std::int64_t> _primaryFinger;
    // Where the mouse was last seen, for the wheel.
    Vector2 _mousePosition;
    // Whether the ads took the press being held, and so take its release.
    bool _adsOwnPress = false;
    bool _quit = false;
    std::uint64_t _lastCounter = 0;
    int _drawnMeshes = 0;
    // The 3D view of the frame on screen, and whether the window lost its picture.
    std::vector<std::uint32_t> _lastScene;
    bool _redraw = true;
    std::uint64_t _framesDrawn = 0;
};

}  // namespace frogjump::platform
