/*
 * Opens an SDL window with an OpenGL context and converts between window points and drawable
 * pixels. The constructor goes through video subsystem, attributes, window, context and swap
 * interval, each step needing the earlier ones; the destructor undoes them in reverse.
 */
#include "platform/frontend/desktop/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <stdexcept>

#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

[[noreturn]] void Fail(const char* what) {
    // Copied before the subsystem shuts down, since further SDL calls may replace the error text.
    std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error(fmt::format("{}: {}", what, reason));
}

}  // namespace

Window::Window(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Nothing has started yet, so this throws directly; Fail would also shut the video
        // subsystem down.
        throw std::runtime_error(fmt::format("no display to open a window on: {}", SDL_GetError()));
    }
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    _window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (_window == nullptr) {
        Fail("the window does not open");
    }
    _context = SDL_GL_CreateContext(_window);
    if (_context == nullptr) {
        // The destructor does not run when the constructor throws, and Fail closes just the
        // subsystem.
        SDL_DestroyWindow(_window);
        Fail("OpenGL 3.3 core is not available");
    }
    // Missing vertical sync is logged and the window stays usable.
    if (options.vsync && SDL_GL_SetSwapInterval(1) != 0) {
        Log::Warning(fmt::format("no vertical sync: {}", SDL_GetError()));
    } else if (!options.vsync) {
        SDL_GL_SetSwapInterval(0);
    }
    Log::Info(fmt::format("OpenGL {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
}

Window::~Window() {
    SDL_GL_DeleteContext(_context);
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Vector2 Window::Pixels() const {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(_window, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

Vector2 Window::PointToPixel(float x, float y) const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(_window, &width, &height);
    Vector2 pixels = Pixels();
    // A window without size falls back to scale 1 instead of dividing by zero.
    float scaleX = width > 0 ? pixels.x / static_cast<float>(width) : 1;
    float scaleY = height > 0 ? pixels.y / static_cast<float>(height) : 1;
    // The centre of the pointed-at point, counted from the bottom edge.
    return {(x + 0.5f) * scaleX, pixels.y - (y + 0.5f) * scaleY};
}

std::uint32_t Window::Id() const {
    return SDL_GetWindowID(_window);
}

void Window::Swap() {
    SDL_GL_SwapWindow(_window);
}

}  // namespace frogjump::platform
