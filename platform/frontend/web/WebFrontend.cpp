#include "platform/frontend/web/WebFrontend.h"

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "platform/engine/Runtime.h"
#include "platform/frontend/desktop/AccountPickerDialog.h"
#include "platform/frontend/desktop/GpuTextureCache.h"
#include "platform/frontend/desktop/Painter2D.h"
#include "platform/frontend/desktop/SceneContents.h"
#include "platform/frontend/desktop/SceneRenderer.h"
#include "platform/frontend/desktop/TextCache.h"
#include "platform/frontend/desktop/UiRenderer.h"
#include "platform/frontend/web/CanvasTextRasterizer.h"
#include "platform/frontend/web/WebAudioDevice.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"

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

}  // namespace

WebFrontend::WebFrontend() : _audio(std::make_shared<WebAudioDevice>()) {}

WebFrontend::~WebFrontend() {
    _uiRenderer.reset();
    _sceneRenderer.reset();
    _texts.reset();
    _painter.reset();
    _textures.reset();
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
    attributes.antialias = EM_TRUE;
    // Kept after presenting, so that a screenshot of the page shows the last frame.
    attributes.preserveDrawingBuffer = EM_TRUE;
    int context = emscripten_webgl_create_context(CANVAS, &attributes);
    if (context <= 0) {
        throw std::runtime_error(fmt::format("this browser has no WebGL 2 ({})", context));
    }
    _context = context;
    emscripten_webgl_make_context_current(_context);
    Log::Info(fmt::format("WebGL: {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    _textures = std::make_unique<GpuTextureCache>();
    _painter = std::make_unique<Painter2D>();
    _texts = std::make_unique<TextCache>(std::make_unique<CanvasTextRasterizer>());
    _sceneRenderer = std::make_unique<SceneRenderer>(*_textures);
    _uiRenderer = std::make_unique<UiRenderer>(*_painter, *_textures, *_texts);
    frogjump_page_listen(this);
}

void WebFrontend::RunFrame(Runtime& runtime, float deltaSeconds) {
    if (&runtime.GetAudio() != _audio.get()) {
        runtime.SetAudio(_audio);
    }
    UpdateTextFocus();
    runtime.GetInput().BeginFrame(_router.TakeGameEvents());
    runtime.Frame(std::clamp(deltaSeconds, 0.0f, MAX_FRAME_SECONDS));
    _ads.Update(deltaSeconds);
    Draw(runtime);
}

Task<std::string> WebFrontend::PickAccount(std::vector<std::string> knownAccounts) {
    if (_picker != nullptr) {
        throw std::logic_error("the account chooser is already open");
    }
    _picker = std::make_unique<AccountPickerDialog>(std::move(knownAccounts));
    _pickerChoice.emplace();
    Task<std::string> choice = _pickerChoice->GetTask();
    frogjump_page_text_input(1);
    return choice;
}

void WebFrontend::FinishPicker() {
    if (_picker == nullptr || !_picker->IsDone()) {
        return;
    }
    std::optional<std::string> choice = _picker->Choice();
    Completion<std::string> completion = *_pickerChoice;
    _picker.reset();
    _pickerChoice.reset();
    frogjump_page_text_input(_editing ? 1 : 0);
    if (choice) {
        completion.SetResult(*choice);
    } else {
        completion.SetException(
            std::make_exception_ptr(std::runtime_error("the sign-in was cancelled")));
    }
}

std::vector<Canvas*> WebFrontend::ShownCanvases() const {
    std::vector<Canvas*> canvases;
    for (const Ref<Canvas>& canvas : _shownCanvases) {
        if (canvas && canvas->IsActiveAndEnabled()) {
            canvases.push_back(canvas.Get());
        }
    }
    return canvases;
}

void WebFrontend::OnPointer(int changeCode, Vector2 pixel) {
    auto change = static_cast<PointerChange>(changeCode);
    if (_picker != nullptr) {
        if (change == PointerChange::Press) {
            _picker->Press(pixel, _pixels);
        } else if (change == PointerChange::Release) {
            _picker->Release(pixel, _pixels);
            FinishPicker();
        }
        return;
    }
    std::vector<Canvas*> canvases = ShownCanvases();
    switch (change) {
        case PointerChange::Press:
            _adsOwnPress = _ads.Press(pixel, _pixels);
            if (!_adsOwnPress) {
                _router.Press(pixel, canvases);
            }
            break;
        case PointerChange::Release:
            // A press the game got before an ad came up still ends in the game.
            if (_adsOwnPress) {
                _adsOwnPress = false;
                _ads.Release(pixel, _pixels);
            } else {
                _router.Release(pixel, canvases);
            }
            break;
        case PointerChange::Move:
            _router.Move(pixel, canvases);
            break;
    }
}

void WebFrontend::OnText(const std::string& utf8) {
    if (_picker != nullptr) {
        _picker->Type(utf8);
    } else if (_editing && _editingField) {
        _editing->Insert(utf8);
        _editingField->text = _editing->Text();
    }
}

void WebFrontend::OnKey(const std::string& key) {
    bool confirm = key == "Enter";
    if (_picker != nullptr) {
        if (key == "Backspace") {
            _picker->Backspace();
        } else if (confirm) {
            _picker->Confirm();
        } else if (key == "Escape") {
            _picker->Cancel();
        }
        FinishPicker();
        return;
    }
    if (!_editing || !_editingField) {
        return;
    }
    if (key == "Backspace") {
        _editing->Backspace();
        _editingField->text = _editing->Text();
    } else if (confirm || key == "Escape") {
        _router.ClearFocus();
    }
}

void WebFrontend::UpdateTextFocus() {
    InputField* focused = _router.Focused();
    if (focused == _editingField.Get() && (focused != nullptr) == _editing.has_value()) {
        return;
    }
    _editingField = focused;
    if (focused == nullptr) {
        _editing.reset();
    } else {
        _editing.emplace(focused->text);
    }
    frogjump_page_text_input(_editing || _picker ? 1 : 0);
}

void WebFrontend::FitCanvases(const SceneContents& contents, Vector2 pixels) const {
    float scale = std::min(pixels.x / LAYOUT_SIZE.x, pixels.y / LAYOUT_SIZE.y);
    for (Canvas* canvas : contents.canvases) {
        canvas->SetScreenSize(pixels);
        canvas->SetScaleFactor(scale);
    }
}

void WebFrontend::Draw(Runtime& runtime) {
    int width = 0;
    int height = 0;
    emscripten_webgl_get_drawing_buffer_size(_context, &width, &height);
    _pixels = {static_cast<float>(width), static_cast<float>(height)};
    if (width <= 0 || height <= 0) {
        return;
    }
    SceneContents contents = SceneContents::Collect(runtime);
    FitCanvases(contents, _pixels);
    _sceneRenderer->Draw(contents, _pixels);
    _painter->Begin(_pixels, _textures->White());
    UiLooks looks{_router.Hovered(), _router.Pressed(), _editingField.Get(),
                  _editing ? &*_editing : nullptr};
    for (const Canvas* canvas : contents.canvases) {
        _uiRenderer->Draw(*canvas, looks);
    }
    _ads.Draw(*_painter, *_uiRenderer, *_textures, _pixels);
    if (_picker != nullptr) {
        _picker->Draw(*_painter, *_uiRenderer, _pixels);
    }
    _painter->End();
    _shownCanvases.assign(contents.canvases.rbegin(), contents.canvases.rend());
    _texts->EndFrame();
    _textures->Purge();
}

}  // namespace frogjump::platform

extern "C" {

EMSCRIPTEN_KEEPALIVE void frogjump_page_pointer(void* frontend, int change, float x, float y) {
    static_cast<frogjump::platform::WebFrontend*>(frontend)->OnPointer(change, {x, y});
}

EMSCRIPTEN_KEEPALIVE void frogjump_page_text(void* frontend, const char* utf8) {
    static_cast<frogjump::platform::WebFrontend*>(frontend)->OnText(utf8);
}

EMSCRIPTEN_KEEPALIVE void frogjump_page_key(void* frontend, const char* key) {
    static_cast<frogjump::platform::WebFrontend*>(frontend)->OnKey(key);
}
}
