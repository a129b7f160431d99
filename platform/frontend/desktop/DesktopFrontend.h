#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/GameScreen.h"
#include "platform/frontend/desktop/Screenshot.h"
#include "platform/frontend/desktop/WindowOptions.h"

union SDL_Event;

namespace frogjump::platform {

class Runtime;
class SdlAudioDevice;
class Window;

// The game in a desktop window: SDL's events go to the game's screen, which steps the runtime
// and draws into the window's OpenGL 3.3 context, with text from SDL2_ttf. Sound goes to
// SDL2_mixer when there is an output, otherwise the runtime keeps its silent recorder.
class DesktopFrontend {
  public:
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
    void ShowAd(AdContent content) { Ads().Show(std::move(content)); }
    void HideBanner() { Ads().HideBanner(); }
    const AdOverlay& Ads() const { return _screen->Ads(); }
    AdOverlay& Ads() { return _screen->Ads(); }
    // A window has none; a test gives it a phone's notch and home bar.
    void SetSafeInsets(GameScreen::ScreenInsets insets) { _screen->SetSafeInsets(insets); }

    // Interactive sign-in: shows the account picker over the current scene, which is drawn but
    // not stepped, until the player picks a known account, confirms a new display name or
    // cancels. None when cancelled or when the window was closed.
    std::optional<std::string> PickAccount(Runtime& runtime,
                                           const std::vector<std::string>& knownAccounts);

    Vector2 ScreenPixels() const;
    // Window points (as SDL events carry them) of a screen pixel, for tests that push events.
    Vector2 PixelToPoint(Vector2 pixel) const;
    // Meshes that passed the view test in the last frame drawn.
    int LastDrawnMeshes() const { return _screen->LastDrawnMeshes(); }
    // Frames actually drawn: a frame that would look exactly like the last is not drawn again.
    std::uint64_t FramesDrawn() const { return _screen->FramesDrawn(); }

  private:
    double SecondsSinceLastFrame() const;
    void ConnectAudio(Runtime& runtime);
    void PumpEvents();
    void HandleEvent(const SDL_Event& event);
    void HandlePointer(GameScreen::PointerChange change, Vector2 position);
    void HandleKey(int key);

    std::unique_ptr<Window> _window;
    std::unique_ptr<GameScreen> _screen;
    std::shared_ptr<SdlAudioDevice> _audio;
    std::optional<std::int64_t> _primaryFinger;
    // Where the mouse was last seen, for the wheel.
    Vector2 _mousePosition;
    bool _quit = false;
    std::uint64_t _lastCounter = 0;
};

}  // namespace frogjump::platform
