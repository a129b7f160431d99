#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/TextMetrics.h"

namespace frogjump::platform {

// A text drawn as 8-bit RGBA pixels, top row first: white glyphs on transparent pixels.
struct TextPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Draws a text with a font of the front end: SDL2_ttf on the desktop, the browser's own text
// drawing on the web. Its metrics are the ones layouts and line breaking measure with.
class TextRasterizer : public TextMetrics {
  public:
    // One line per line of the text, each as drawn from the left. Fails with a message saying
    // why the text cannot be drawn.
    virtual TextPixels Render(const std::string& text, int pixelSize) = 0;
};

}  // namespace frogjump::platform
