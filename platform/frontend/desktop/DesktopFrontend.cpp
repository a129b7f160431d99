#include "platform/frontend/desktop/DesktopFrontend.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/engine/Runtime.h"
#include "platform/frontend/desktop/AccountPickerDialog.h"
#include "platform/frontend/desktop/FontLocator.h"
#include "platform/frontend/desktop/GpuTextureCache.h"
#include "platform/frontend/desktop/Painter2D.h"
#include "platform/frontend/desktop/SceneContents.h"
#include "platform/frontend/desktop/SceneRenderer.h"
#include "platform/frontend/desktop/SdlAudioDevice.h"
#include "platform/frontend/desktop/TextCache.h"
#include "platform/frontend/desktop/TtfTextRasterizer.h"
#include "platform/frontend/desktop/UiRenderer.h"
#include "platform/frontend/desktop/Window.h"
#include "platform/services/Clock.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"
#include "platform/ui/Canvas.h"

namespace frogjump::platform {

namespace {

// How long the account picker waits for an event before drawing again.
constexpr int PICKER_WAIT_MILLISECONDS = 16;

}  // namespace

DesktopFrontend::DesktopFrontend() = default;

DesktopFrontend::~DesktopFrontend() {
    // GPU objects go before the context that holds them.
    _uiRenderer.reset();
    _sceneRenderer.reset();
    _texts.reset();
    _painter.reset();
    _textures.reset();
    _window.reset();
}

void DesktopFrontend::Open(const WindowOptions& options) {
    if (_window != nullptr) {
        throw std::logic_error("the desktop window is already open");
    }
    // Find the font first: without it nothing can be read, so there is no point in a window.
    FontFace font = LocateChineseFont(options.fontFile);
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    auto window = std::make_unique<Window>(options);
    auto textures = std::make_unique<GpuTextureCache>();
    auto painter = std::make_unique<Painter2D>();
    auto texts = std::make_unique<TextCache>(std::make_unique<TtfTextRasterizer>(font));
    auto sceneRenderer = std::make_unique<SceneRenderer>(*textures);
    auto uiRenderer = std::make_unique<UiRenderer>(*painter, *textures, *texts);
    try {
        _audio = std::make_shared<SdlAudioDevice>();
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("playing without sound: {}", error.what()));
    }
    _options = options;
    _window = std::move(window);
    _textures = std::move(textures);
    _painter = std::move(painter);
    _texts = std::move(texts);
    _sceneRenderer = std::move(sceneRenderer);
    _uiRenderer = std::move(uiRenderer);
    SDL_StopTextInput();  // SDL starts with text input on; it follows the focused field
    _lastCounter = SDL_GetPerformanceCounter();
}

double DesktopFrontend::SecondsSinceLastFrame() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - _lastCounter) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

bool DesktopFrontend::RunFrame(Runtime& runtime) {
    if (double early = MIN_FRAME_SECONDS - SecondsSinceLastFrame(); early > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(early));
    }
    float elapsed = static_cast<float>(SecondsSinceLastFrame());
    return RunFrame(runtime, std::clamp(elapsed, 0.0f, MAX_FRAME_SECONDS));
}

bool DesktopFrontend::RunFrame(Runtime& runtime, float deltaSeconds) {
    if (_window == nullptr) {
        throw std::logic_error("open the desktop window before running frames");
    }
    _lastCounter = SDL_GetPerformanceCounter();
    runtime.GetClock().FollowSystemUtc();
    ConnectAudio(runtime);
    PumpEvents();
    runtime.GetInput().BeginFrame(_router.TakeGameEvents());
    runtime.Frame(deltaSeconds);
    _ads.Update(deltaSeconds);
    if (DrawScene(runtime, false)) {
        _window->Swap();
    }
    return !_quit;
}

void DesktopFrontend::Run(Runtime& runtime, const std::function<bool()>& until) {
    while (!(until && until()) && RunFrame(runtime)) {
    }
}

Screenshot DesktopFrontend::Capture(Runtime& runtime) {
    DrawScene(runtime, true);
    Vector2 pixels = _window->Pixels();
    Screenshot shot =
        Screenshot::ReadBackBuffer(static_cast<int>(pixels.x), static_cast<int>(pixels.y));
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
    _picker = &dialog;
    SDL_StartTextInput();
    while (!dialog.IsDone() && !_quit) {
        SDL_WaitEventTimeout(nullptr, PICKER_WAIT_MILLISECONDS);
        PumpEvents();
        DrawScene(runtime, true);
        _window->Swap();
    }
    _picker = nullptr;
    if (!_editing) {
        SDL_StopTextInput();
    }
    _lastCounter = SDL_GetPerformanceCounter();  // the game did not run meanwhile
    return dialog.Choice();
}

Vector2 DesktopFrontend::ScreenPixels() const {
    return _window ? _window->Pixels() : Vector2{};
}

Vector2 DesktopFrontend::PixelToPoint(Vector2 pixel) const {
    Vector2 origin = _window->PointToPixel(0, 0);
    Vector2 step = _window->PointToPixel(1, 1) - origin;
    return {(pixel.x - origin.x) / step.x, (pixel.y - origin.y) / step.y};
}

void DesktopFrontend::ConnectAudio(Runtime& runtime) {
    if (_audio != nullptr && &runtime.GetAudio() != _audio.get()) {
        runtime.SetAudio(_audio);
    }
}

std::vector<Canvas*> DesktopFrontend::ShownCanvases() const {
    std::vector<Canvas*> canvases;
    for (const Ref<Canvas>& canvas : _shownCanvases) {
        if (canvas && canvas->IsActiveAndEnabled()) {
            canvases.push_back(canvas.Get());
        }
    }
    return canvases;
}

void DesktopFrontend::PumpEvents() {
    std::vector<Canvas*> canvases = ShownCanvases();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event, canvases);
    }
    UpdateTextFocus();
}

void DesktopFrontend::HandleEvent(const SDL_Event& event, const std::vector<Canvas*>& canvases) {
    switch (event.type) {
        case SDL_QUIT:
            _quit = true;
            break;
        case SDL_WINDOWEVENT:
            // Uncovered, resized or shown again: what the window held may be gone.
            _redraw = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches come as finger events; SDL's mouse copies of them are left out.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                HandlePointer(event.type == SDL_MOUSEBUTTONDOWN ? PointerChange::Press
                                                                : PointerChange::Release,
                              _window->PointToPixel(static_cast<float>(event.button.x),
                                                    static_cast<float>(event.button.y)),
                              canvases);
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                _mousePosition = _window->PointToPixel(static_cast<float>(event.motion.x),
                                                       static_cast<float>(event.motion.y));
                HandlePointer(PointerChange::Move, _mousePosition, canvases);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (_picker == nullptr && !_ads.HasFullScreen()) {
                float notches = static_cast<float>(event.wheel.y);
                _router.Wheel(_mousePosition,
                              event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches,
                              canvases);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // The first finger down is the pointer until it lifts; other fingers are ignored.
            if (event.type == SDL_FINGERDOWN && !_primaryFinger) {
                _primaryFinger = event.tfinger.fingerId;
            } else if (_primaryFinger != event.tfinger.fingerId) {
                break;
            }
            Vector2 pixels = _window->Pixels();
            Vector2 position{event.tfinger.x * pixels.x, (1 - event.tfinger.y) * pixels.y};
            PointerChange change = event.type == SDL_FINGERDOWN ? PointerChange::Press
                                   : event.type == SDL_FINGERUP ? PointerChange::Release
                                                                : PointerChange::Move;
            if (change == PointerChange::Release) {
                _primaryFinger.reset();
            }
            HandlePointer(change, position, canvases);
            break;
        }
        case SDL_TEXTINPUT:
            if (_picker != nullptr) {
                _picker->Type(event.text.text);
            } else if (_editing && _editingField) {
                _editing->Insert(event.text.text);
                _editingField->text = _editing->Text();
            }
            break;
        case SDL_TEXTEDITING:
            if (_picker != nullptr) {
                _picker->Compose(event.edit.text);
            } else if (_editing) {
                _editing->SetComposition(event.edit.text);
            }
            break;
        case SDL_KEYDOWN:
            HandleKey(event.key.keysym.sym);
            break;
        default:
            break;
    }
}

void DesktopFrontend::HandlePointer(PointerChange change, Vector2 position,
                                    const std::vector<Canvas*>& canvases) {
    Vector2 screen = _window->Pixels();
    if (_picker != nullptr) {
        if (change == PointerChange::Press) {
            _picker->Press(position, screen);
        } else if (change == PointerChange::Release) {
            _picker->Release(position, screen);
        }
        return;
    }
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

void DesktopFrontend::HandleKey(int key) {
    bool confirm = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (_picker != nullptr) {
        if (key == SDLK_BACKSPACE) {
            _picker->Backspace();
        } else if (confirm) {
            _picker->Confirm();
        } else if (key == SDLK_ESCAPE) {
            _picker->Cancel();
        }
        return;
    }
    if (!_editing || !_editingField) {
        return;
    }
    if (key == SDLK_BACKSPACE) {
        _editing->Backspace();
        _editingField->text = _editing->Text();
    } else if (confirm || key == SDLK_ESCAPE) {
        _router.ClearFocus();
    }
}

void DesktopFrontend::UpdateTextFocus() {
    InputField* focused = _router.Focused();
    if (focused == _editingField.Get() && (focused != nullptr) == _editing.has_value()) {
        return;
    }
    _editingField = focused;
    if (focused == nullptr) {
        _editing.reset();
        if (_picker == nullptr) {
            SDL_StopTextInput();
        }
        return;
    }
    _editing.emplace(focused->text);
    SDL_StartTextInput();
}

void DesktopFrontend::FitCanvases(const SceneContents& contents) const {
    Vector2 pixels = _window->Pixels();
    if (pixels.x <= 0 || pixels.y <= 0) {
        return;  // minimised
    }
    // The banner's band is kept clear whether or not a banner shows, so that the layout does
    // not jump when one comes.
    float band = AdOverlay::BannerRect(pixels).height;
    Rect safeArea{0, band, pixels.x, std::max(pixels.y - band, 1.0f)};
    float scale =
        std::min(pixels.x / _options.layoutSize.x, safeArea.height / _options.layoutSize.y);
    for (Canvas* canvas : contents.canvases) {
        canvas->SetScreenSize(pixels);
        canvas->SetSafeArea(safeArea);
        canvas->SetScaleFactor(scale);
    }
}

bool DesktopFrontend::DrawScene(Runtime& runtime, bool always) {
    SceneContents contents = SceneContents::Collect(runtime);
    FitCanvases(contents);
    Vector2 pixels = _window->Pixels();
    std::vector<std::uint32_t> scene = contents.Signature();
    _painter->Begin(pixels, _textures->White());
    UiLooks looks{_router.Hovered(), _router.Pressed(), _editingField.Get(),
                  _editing ? &*_editing : nullptr};
    for (const Canvas* canvas : contents.canvases) {
        _uiRenderer->Draw(*canvas, looks);
    }
    _ads.Draw(*_painter, *_uiRenderer, *_textures, pixels);
    if (_picker != nullptr) {
        _picker->Draw(*_painter, *_uiRenderer, pixels);
    }
    _shownCanvases.assign(contents.canvases.rbegin(), contents.canvases.rend());
    // A still screen is drawn once: the window keeps showing it, and software OpenGL would
    // otherwise spend a core on drawing it again and again.
    bool draw = always || _redraw || scene != _lastScene || !_painter->SameAsLastFrame();
    if (draw) {
        _drawnMeshes = _sceneRenderer->Draw(contents, pixels);
        _painter->Submit();
        _lastScene = std::move(scene);
        _redraw = false;
        ++_framesDrawn;
    }
    _texts->EndFrame();
    _textures->Purge();
    return draw;
}

}  // namespace frogjump::platform
