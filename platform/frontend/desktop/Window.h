#pragma once

#include <cstdint>

#include "platform/frontend/desktop/WindowOptions.h"

struct SDL_Window;

namespace frogjump::platform {

// An SDL window with an OpenGL 3.3 core context made current on the calling thread.
class Window {
  public:
    // Fails with SDL's reason when there is no display or no OpenGL 3.3.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The drawable size in pixels.
    Vector2 Pixels() const;
    // Window points (what SDL reports the mouse in) to pixels, y flipped to grow upwards.
    Vector2 PointToPixel(float x, float y) const;
    std::uint32_t Id() const;
    void Swap();

  private:
    SDL_Window* _window;
    void* _context;
};

}  // namespace frogjump::platform
