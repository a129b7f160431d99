#pragma once

#include <string>

#include "platform/ui/Graphic.h"

namespace frogjump::platform {

// Where a text sits in its rectangle.
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// A text label. `text` is UTF-8 and kept byte for byte; the front end shapes and draws it.
class Text : public Graphic {
  public:
    std::string text;
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;

    static constexpr auto Settings() {
        return std::tuple{&Text::color, &Text::text, &Text::fontSize, &Text::alignment};
    }
};

}  // namespace frogjump::platform
