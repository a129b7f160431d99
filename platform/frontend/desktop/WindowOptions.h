#pragma once

#include <string>

#include "platform/math/Vector2.h"

namespace frogjump::platform {

// How the desktop window opens. Sizes are in window points; on high-density screens the
// drawable has more pixels, and everything is laid out in those pixels.
struct WindowOptions {
    std::string title = "frogjump";
    int width = 540;
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    // The screen size UI layouts are authored for: the canvas scale factor fits it into the
    // window.
    Vector2 layoutSize{1080, 1920};
    // A TrueType font file with Chinese glyphs (.ttf or .ttc); empty to ask fontconfig.
    std::string fontFile;
};

}  // namespace frogjump::platform
