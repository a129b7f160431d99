#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frogjump::platform {

// A text drawn as 8-bit RGBA pixels, top row first: white glyphs on transparent pixels.
struct TextPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Draws a text with a font of the front end: SDL2_ttf on the desktop, the browser's own text
// drawing on the web.
class TextRasterizer {
  public:
    virtual ~TextRasterizer() = default;
    // `wrapWidth` in pixels breaks lines at that width; 0 keeps one line per line of the text.
    // Fails with a message saying why the text cannot be drawn.
    virtual TextPixels Render(const std::string& text, int pixelSize, int wrapWidth) = 0;
};

}  // namespace frogjump::platform
