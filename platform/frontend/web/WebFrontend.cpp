/*
 * Connects a browser page to the game: the page's script calls the exported C functions at the
 * end, which cast their opaque pointer back to the WebFrontend and pass the event on. Open must
 * succeed before frames or events, since it creates the screen they use without a check. RunFrame
 * steps the game and then draws, and the time after a drawn frame adjusts the scale of later ones.
 * PickAccount opens the account chooser, and pointer and key events complete its task through
 * FinishPicker.
 */
#include "platform/frontend/web/WebFrontend.h"

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <fmt/format.h>

#include <array>
#include <stdexcept>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/desktop/AccountPickerDialog.h"
#include "platform/frontend/web/CanvasTextRasterizer.h"
#include "platform/frontend/web/WebAudioDevice.h"
#include "platform/services/Log.h"
#include "platform/ui/RectTransform.h"

extern "C" {
// WebPage.js
void frogjump_page_listen(void* frontend);
void frogjump_page_text_input(int wanted);
}

namespace frogjump::platform {

namespace {

constexpr const char* CANVAS = "#canvas";
// The screen size UI layouts are authored for, as on the desktop.
constexpr Vector2 LAYOUT_SIZE{1080, 1920};

// Takes corners 0 and 2 as opposite ones: (100, 200) and (300, 260) give x 100, y 200, width 200,
// height 60. The result fits the shape only while its sides are parallel to the axes.
Rect Bounds(const std::array<Vector2, 4>& corners) {
    return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

}  // namespace

WebFrontend::WebFrontend() : _audio(std::make_shared<WebAudioDevice>()) {}

WebFrontend::~WebFrontend() {
    _screen.reset();  // GPU objects go before the context that holds them
    if (_context > 0) {
        emscripten_webgl_destroy_context(_context);
    }
}

void WebFrontend::Open() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.depth = EM_TRUE;
    // Smoothed edges where a pixel is large enough to show steps; at two device pixels per CSS
    // pixel they hardly show, and smoothing them costs the most there.
    attributes.antialias = emscripten_get_device_pixel_ratio() < 2 ? EM_TRUE : EM_FALSE;
    // Opaque: the page need not blend the canvas over what is behind it.
    attributes.alpha = EM_FALSE;
    // Kept after presenting: a frame that would look like the last is not drawn again, and a
    // screenshot of the page shows the last frame drawn.
    attributes.preserveDrawingBuffer = EM_TRUE;
    int context = emscripten_webgl_create_context(CANVAS, &attributes);
    // Emscripten returns a positive handle on success; zero or a negative error code is thrown
    // before it reaches _context, so the destructor never destroys a context that was not made.
    if (context <= 0) {
        throw std::runtime_error(fmt::format("this browser has no WebGL 2 ({})", context));
    }
    _context = context;
    // GL calls act on the current context, so this comes before glGetString and the screen.
    emscripten_webgl_make_context_current(_context);
    Log::Info(fmt::format("WebGL: {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    _screen = std::make_unique<GameScreen>(std::make_unique<CanvasTextRasterizer>(), LAYOUT_SIZE,
                                           [](bool wanted) { frogjump_page_text_input(wanted); });
    // Last, so that an event from the page finds _screen already made. The page gets a bare
    // pointer to this object.
    frogjump_page_listen(this);
}

Vector2 WebFrontend::DrawingBufferPixels() const {
    int width = 0;
    int height = 0;
    emscripten_webgl_get_drawing_buffer_size(_context, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

void WebFrontend::RunFrame(Runtime& runtime, double realSeconds) {
    // Compares addresses, so the device is handed over on the first frame and again only if the
    // runtime has been given another.
    if (&runtime.GetAudio() != _audio.get()) {
        runtime.SetAudio(_audio);
    }
    // The time since a drawn frame is what drawing it cost the browser.
    if (_lastFrameDrawn) {
        _sceneScale.FrameDrawn(realSeconds);
    }
    _screen->UpdateTextFocus();
    _screen->Step(runtime, GameScreen::GameSeconds(realSeconds));
    Vector2 pixels = DrawingBufferPixels();
    // An empty canvas skips Draw and counts as not drawn, so the time to the next frame is kept
    // out of the scale; the same happens when Draw returns false.
    _lastFrameDrawn =
        pixels.x > 0 && pixels.y > 0 && _screen->Draw(runtime, pixels, false, _sceneScale.Value());
}

// Not a coroutine: a second call while a chooser is open throws straight to the caller instead of
// failing the task.
Task<std::string> WebFrontend::PickAccount(std::vector<std::string> knownAccounts) {
    if (_picker != nullptr) {
        throw std::logic_error("the account chooser is already open");
    }
    _picker = std::make_unique<AccountPickerDialog>(std::move(knownAccounts));
    _pickerChoice.emplace();
    Task<std::string> choice = _pickerChoice->GetTask();
    _screen->SetPicker(_picker.get());
    return choice;
}

void WebFrontend::FinishPicker() {
    if (_picker == nullptr || !_picker->IsDone()) {
        return;
    }
    // The choice and the completion are copied out before the chooser is torn down, and the task
    // is completed last, so code that then runs finds _picker empty and can call PickAccount
    // again.
    std::optional<std::string> choice = _picker->Choice();
    Completion<std::string> completion = *_pickerChoice;
    // The screen was given a plain pointer to the dialog, so it lets go before the dialog is
    // destroyed.
    _screen->SetPicker(nullptr);
    _picker.reset();
    _pickerChoice.reset();
    if (choice) {
        completion.SetResult(*choice);
    } else {
        completion.SetException(
            std::make_exception_ptr(std::runtime_error("the sign-in was cancelled")));
    }
}

void WebFrontend::OnPointer(GameScreen::PointerChange change, Vector2 pixel) {
    _screen->Pointer(change, pixel, DrawingBufferPixels());
    FinishPicker();
}

void WebFrontend::OnWheel(Vector2 pixel, float notches) {
    _screen->Wheel(pixel, notches);
}

void WebFrontend::OnText(const std::string& utf8) {
    _screen->Type(utf8);
}

// Keys other than these three are ignored. A key may settle the chooser, hence the check at the
// end.
void WebFrontend::OnKey(const std::string& key) {
    if (key == "Backspace") {
        _screen->PressKey(GameScreen::Key::Backspace);
    } else if (key == "Enter") {
        _screen->PressKey(GameScreen::Key::Confirm);
    } else if (key == "Escape") {
        _screen->PressKey(GameScreen::Key::Cancel);
    }
    FinishPicker();
}

std::optional<Rect> WebFrontend::ControlRect(const std::string& name) const {
    Vector2 screen = DrawingBufferPixels();
    // While the chooser is up, its three names win over game objects of the same name; other names
    // fall through to the checks below.
    if (_picker != nullptr) {
        if (name == "Field") {
            return _picker->FieldRect(screen);
        }
        if (name == "Confirm") {
            return _picker->ConfirmRect(screen);
        }
        if (name == "Cancel") {
            return _picker->CancelRect(screen);
        }
    }
    if (name == "AdClose") {
        return _screen->Ads().IsFullScreenInView()
                   ? std::optional(_screen->Ads().CloseButtonRect(screen))
                   : std::nullopt;
    }
    GameObject* object = GameObject::Find(name);
    RectTransform* placement = object ? object->GetComponent<RectTransform>() : nullptr;
    if (placement == nullptr) {
        return std::nullopt;
    }
    return Bounds(placement->ScreenCorners());
}

}  // namespace frogjump::platform

extern "C" {

// EMSCRIPTEN_KEEPALIVE keeps the function exported to JavaScript. The number is cast unchecked, so
// the page must send values of PointerChange.
EMSCRIPTEN_KEEPALIVE void frogjump_page_pointer(void* frontend, int change, float x, float y) {
    static_cast<frogjump::platform::WebFrontend*>(frontend)->OnPointer(
        static_cast<frogjump::platform::GameScreen::PointerChange>(change), {x, y});
}

EMSCRIPTEN_KEEPALIVE void frogjump_page_wheel(void* frontend, float x, float y, float notches) {
    static_cast<frogjump::platform::WebFrontend*>(frontend)->OnWheel({x, y}, notches);
}

EMSCRIPTEN_KEEPALIVE void frogjump_page_text(void* frontend, const char* utf8) {
    static_cast<frogjump::platform::WebFrontend*>(frontend)->OnText(utf8);
}

EMSCRIPTEN_KEEPALIVE void frogjump_page_key(void* frontend, const char* key) {
    static_cast<frogjump::platform::WebFrontend*>(frontend)->OnKey(key);
}

// The page's safe-area insets, as fractions of the canvas's height (top, bottom) and width.
EMSCRIPTEN_KEEPALIVE void frogjump_page_safe_area(void* frontend, float top, float right,
                                                  float bottom, float left) {
    static_cast<frogjump::platform::WebFrontend*>(frontend)->OnSafeArea({top, right, bottom, left});
}

// The control's rectangle into `bounds` (x, y, width, height); false when it does not show.
EMSCRIPTEN_KEEPALIVE int frogjump_page_control_rect(void* frontend, const char* name,
                                                    float* bounds) {
    auto rect = static_cast<frogjump::platform::WebFrontend*>(frontend)->ControlRect(name);
    // The caller's four floats are left untouched when the answer is 0.
    if (!rect) {
        return 0;
    }
    bounds[0] = rect->x;
    bounds[1] = rect->y;
    bounds[2] = rect->width;
    bounds[3] = rect->height;
    return 1;
}
}
