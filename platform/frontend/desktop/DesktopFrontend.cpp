/*
 * Connects SDL to one GameScreen: events become pointer, wheel, text and key calls, and the screen
 * then steps the runtime and draws into the window. Open comes first, since both RunFrame and
 * PickAccount throw without a window. A frame hooks up audio, pumps events, steps, draws and
 * swaps, in that order, so input takes effect in the frame that reads it. A quit event only sets a
 * flag, which ends the frame loop and the account picker alike.
 */
#include "platform/frontend/desktop/DesktopFrontend.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/engine/Runtime.h"
#include "platform/frontend/desktop/AccountPickerDialog.h"
#include "platform/frontend/desktop/FontLocator.h"
#include "platform/frontend/desktop/SdlAudioDevice.h"
#include "platform/frontend/desktop/TtfTextRasterizer.h"
#include "platform/frontend/desktop/Window.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

// How long the account picker waits for an event before drawing again.
constexpr int PICKER_WAIT_MILLISECONDS = 16;

}  // namespace

// Defined here because the unique_ptr to Window needs the complete type, which the header only
// forward-declares.
DesktopFrontend::DesktopFrontend() = default;

DesktopFrontend::~DesktopFrontend() {
    _screen.reset();  // GPU objects go before the context that holds them
    _window.reset();
}

void DesktopFrontend::Open(const WindowOptions& options) {
    if (_window != nullptr) {
        throw std::logic_error("the desktop window is already open");
    }
    // Find the font first: without it nothing can be read, so there is no point in a window.
    FontFace font = LocateChineseFont(options.fontFile);
    // Lets the click that brings the window to the front also count as a press in the game.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // Window and screen stay in locals until both exist: if the screen's constructor throws, the
    // members remain null, IsOpen stays false, and unwinding still destroys the window last.
    auto window = std::make_unique<Window>(options);
    auto screen = std::make_unique<GameScreen>(
        std::make_unique<TtfTextRasterizer>(font), options.layoutSize,
        [](bool wanted) { wanted ? SDL_StartTextInput() : SDL_StopTextInput(); });
    try {
        _audio = std::make_shared<SdlAudioDevice>();
    } catch (const std::exception& error) {
        // `_audio` stays null here, which makes ConnectAudio leave the runtime's own audio in
        // place.
        Log::Warning(fmt::format("playing without sound: {}", error.what()));
    }
    _window = std::move(window);
    _screen = std::move(screen);
    SDL_StopTextInput();  // SDL starts with text input on; it follows the focused field
    // Without this the first frame would be timed from a counter value of zero.
    _lastCounter = SDL_GetPerformanceCounter();
}

double DesktopFrontend::SecondsSinceLastFrame() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - _lastCounter) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

bool DesktopFrontend::RunFrame(Runtime& runtime) {
    // With 10 ms gone since the last frame began, this sleeps for about 6.7 ms. The time is
    // measured again afterwards, so the step includes the sleep and any oversleeping.
    if (double early = MIN_FRAME_SECONDS - SecondsSinceLastFrame(); early > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(early));
    }
    return RunFrame(runtime, GameScreen::GameSeconds(SecondsSinceLastFrame()));
}

bool DesktopFrontend::RunFrame(Runtime& runtime, float deltaSeconds) {
    if (_window == nullptr) {
        throw std::logic_error("open the desktop window before running frames");
    }
    // Taken at the start of the frame, so the time spent stepping, drawing and swapping counts
    // towards the next frame's delta.
    _lastCounter = SDL_GetPerformanceCounter();
    ConnectAudio(runtime);
    PumpEvents();
    _screen->Step(runtime, deltaSeconds);
    // Draw returns false when the picture is unchanged; swapping then would present a back buffer
    // nobody has drawn.
    if (_screen->Draw(runtime, _window->Pixels(), false)) {
        _window->Swap();
    }
    return !_quit;
}

void DesktopFrontend::Run(Runtime& runtime, const std::function<bool()>& until) {
    // `until` is asked before each frame, so if it is already true no frame runs; an empty
    // function leaves only closing the window to end the loop.
    while (!(until && until()) && RunFrame(runtime)) {
    }
}

Screenshot DesktopFrontend::Capture(Runtime& runtime) {
    Vector2 pixels = _window->Pixels();
    // Passing true forces a draw even when nothing changed, so the back buffer surely holds the
    // picture that is read next.
    _screen->Draw(runtime, pixels, true);
    Screenshot shot =
        Screenshot::ReadBackBuffer(static_cast<int>(pixels.x), static_cast<int>(pixels.y));
    // Swapped only after the read, because a swap leaves the back buffer's contents undefined.
    _window->Swap();
    return shot;
}

void DesktopFrontend::SaveScreenshot(Runtime& runtime, const std::string& path) {
    Capture(runtime).SavePng(path);
}

void DesktopFrontend::RenderFramesToPng(Runtime& runtime, int frames, const std::string& path) {
    if (frames < 1) {
        throw std::invalid_argument(fmt::format("need at least one frame, not {}", frames));
    }
    // Uses the fixed step without sleeping: 3 frames advance the game by 0.05 s however long they
    // take. Closing the window ends the loop early, but the picture is still saved.
    for (int frame = 0; frame < frames && RunFrame(runtime, SCREENSHOT_FRAME_SECONDS); ++frame) {
    }
    SaveScreenshot(runtime, path);
}

std::optional<std::string> DesktopFrontend::PickAccount(
    Runtime& runtime, const std::vector<std::string>& knownAccounts) {
    if (_window == nullptr) {
        throw std::logic_error("open the desktop window before asking for an account");
    }
    AccountPickerDialog dialog(knownAccounts);
    // The screen holds a pointer to this local dialog, so it must be cleared before returning.
    _screen->SetPicker(&dialog);
    while (!dialog.IsDone() && !_quit) {
        // With a null event SDL only waits and leaves the event queued for PumpEvents.
        SDL_WaitEventTimeout(nullptr, PICKER_WAIT_MILLISECONDS);
        PumpEvents();
        _screen->Draw(runtime, _window->Pixels(), true);
        _window->Swap();
    }
    _screen->SetPicker(nullptr);
    _lastCounter = SDL_GetPerformanceCounter();  // the game did not run meanwhile
    return dialog.Choice();
}

Vector2 DesktopFrontend::ScreenPixels() const {
    return _window ? _window->Pixels() : Vector2{};
}

Vector2 DesktopFrontend::PixelToPoint(Vector2 pixel) const {
    Vector2 origin = _window->PointToPixel(0, 0);
    // Pixels covered by one point on each axis, negative where the axes run opposite ways. With
    // origin (0, 1200) and step (2, -2), pixel (100, 1000) becomes point (50, 100).
    Vector2 step = _window->PointToPixel(1, 1) - origin;
    return {(pixel.x - origin.x) / step.x, (pixel.y - origin.y) / step.y};
}

void DesktopFrontend::ConnectAudio(Runtime& runtime) {
    // Checked every frame, so a different runtime passed later gets the device too, while one that
    // already has it is left alone.
    if (_audio != nullptr && &runtime.GetAudio() != _audio.get()) {
        runtime.SetAudio(_audio);
    }
}

void DesktopFrontend::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event);
    }
    // Runs once the queue is empty, so text input follows the focus left by the last event.
    _screen->UpdateTextFocus();
}

void DesktopFrontend::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            _quit = true;
            break;
        case SDL_WINDOWEVENT:
            // Uncovered, resized or shown again: what the window held may be gone.
            _screen->Invalidate();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches come as finger events; SDL's mouse copies of them are left out.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                HandlePointer(event.type == SDL_MOUSEBUTTONDOWN
                                  ? GameScreen::PointerChange::Press
                                  : GameScreen::PointerChange::Release,
                              _window->PointToPixel(static_cast<float>(event.button.x),
                                                    static_cast<float>(event.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                _mousePosition = _window->PointToPixel(static_cast<float>(event.motion.x),
                                                       static_cast<float>(event.motion.y));
                HandlePointer(GameScreen::PointerChange::Move, _mousePosition);
            }
            break;
        case SDL_MOUSEWHEEL: {
            float notches = static_cast<float>(event.wheel.y);
            // SDL negates the wheel value when the system scrolls in the flipped direction;
            // negating it again gives the same sign for both settings.
            _screen->Wheel(_mousePosition,
                           event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // The first finger down is the pointer until it lifts; other fingers are ignored.
            if (event.type == SDL_FINGERDOWN && !_primaryFinger) {
                _primaryFinger = event.tfinger.fingerId;
            } else if (_primaryFinger != event.tfinger.fingerId) {
                // An empty optional differs from every id, so a second finger still down after the
                // first lifts is ignored until it touches again.
                break;
            }
            Vector2 pixels = _window->Pixels();
            // Finger coordinates are fractions from the top left, while the screen counts pixels
            // from the lower left: (0.25, 0.1) on 800×600 becomes (200, 540).
            Vector2 position{event.tfinger.x * pixels.x, (1 - event.tfinger.y) * pixels.y};
            using Change = GameScreen::PointerChange;
            Change change = event.type == SDL_FINGERDOWN ? Change::Press
                            : event.type == SDL_FINGERUP ? Change::Release
                                                         : Change::Move;
            if (change == Change::Release) {
                // Frees the role of pointer, so the next finger to go down can take it.
                _primaryFinger.reset();
            }
            HandlePointer(change, position);
            break;
        }
        case SDL_TEXTINPUT:
            _screen->Type(event.text.text);
            break;
        case SDL_TEXTEDITING:
            _screen->Compose(event.edit.text);
            break;
        case SDL_KEYDOWN:
            HandleKey(event.key.keysym.sym);
            break;
        default:
            break;
    }
}

void DesktopFrontend::HandlePointer(GameScreen::PointerChange change, Vector2 position) {
    _screen->Pointer(change, position, _window->Pixels());
}

void DesktopFrontend::HandleKey(int key) {
    switch (key) {
        case SDLK_BACKSPACE:
            _screen->PressKey(GameScreen::Key::Backspace);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            _screen->PressKey(GameScreen::Key::Confirm);
            break;
        case SDLK_ESCAPE:
            _screen->PressKey(GameScreen::Key::Cancel);
            break;
        default:
            break;
    }
}

}  // namespace frogjump::platform
