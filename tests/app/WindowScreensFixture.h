#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/frontend/desktop/DesktopFrontend.h"
#include "platform/frontend/desktop/Screenshot.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform/desktop/SdlEvents.h"
#include "tests/screens/ScreensFixture.h"

namespace frogjump::app::testing {

struct WindowSize {
    int width;
    int height;
};

inline std::string SizeName(const ::testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The real scenes on the in-memory backend, in a window of the parameter's size: the screens'
// fixture steps the game, the desktop front end draws it and takes the presses.
class WindowScreensFixture : public screens::testing::ScreensFixture,
                             public ::testing::WithParamInterface<WindowSize> {
  protected:
    static constexpr float FRAME = 1.0f / 60.0f;

    void SetUp() override {
        platform::WindowOptions options;
        options.width = GetParam().width;
        options.height = GetParam().height;
        options.resizable = false;
        options.vsync = false;
        frontend.Open(options);
    }

    // Frames through the window, so that its canvases fit it and its events are handled.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(frontend.RunFrame(runtime, FRAME));
        }
    }

    // The drawn rectangle of a named element in screen pixels from the lower-left corner.
    static platform::Rect PixelRect(const char* name) {
        platform::GameObject* object = platform::GameObject::Find(name);
        if (object == nullptr) {
            throw std::runtime_error(std::string("no object named ") + name);
        }
        auto corners = object->GetComponent<platform::RectTransform>()->ScreenCorners();
        return {corners[0].x, corners[0].y, corners[2].x - corners[0].x,
                corners[2].y - corners[0].y};
    }

    // A click at a screen pixel through SDL, as the player would, and the frame that takes it.
    void Click(platform::Vector2 pixel) {
        platform::test::PushMouse(frontend, SDL_MOUSEBUTTONDOWN, pixel);
        platform::test::PushMouse(frontend, SDL_MOUSEBUTTONUP, pixel);
        Frames(1);
    }
    static platform::Vector2 Middle(const platform::Rect& rect) {
        return {rect.x + rect.width / 2, rect.y + rect.height / 2};
    }

    platform::DesktopFrontend frontend;
};

}  // namespace frogjump::app::testing
