#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/frontend/desktop/DesktopFrontend.h"

namespace frogjump::platform::test {

// Pushes a mouse event at a screen pixel of the window (from the lower-left corner), as SDL
// would: a button press or release, or a motion to there.
inline void PushMouse(const DesktopFrontend& frontend, Uint32 type, Vector2 pixel) {
    Vector2 point = frontend.PixelToPoint(pixel);
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = static_cast<Sint32>(point.x);
        event.motion.y = static_cast<Sint32>(point.y);
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = static_cast<Sint32>(point.x);
        event.button.y = static_cast<Sint32>(point.y);
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The mouse wheel turned by `notches` (positive: away from the player) with the pointer at a
// screen pixel.
inline void PushWheel(const DesktopFrontend& frontend, Vector2 pixel, int notches) {
    PushMouse(frontend, SDL_MOUSEMOTION, pixel);
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

}  // namespace frogjump::platform::test
