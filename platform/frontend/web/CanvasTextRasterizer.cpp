#include "platform/frontend/web/CanvasTextRasterizer.h"

#include <stdexcept>

extern "C" {
// CanvasText.js: measures and draws `text` into the page's text canvas and answers its size.
void frogjump_text_draw(const char* text, int pixelSize, int wrapWidth, int* width, int* height);
// Copies the pixels drawn last, top row first, into `rgba`.
void frogjump_text_pixels(unsigned char* rgba);
}

namespace frogjump::platform {

TextPixels CanvasTextRasterizer::Render(const std::string& text, int pixelSize, int wrapWidth) {
    TextPixels pixels;
    frogjump_text_draw(text.c_str(), pixelSize, wrapWidth, &pixels.width, &pixels.height);
    if (pixels.width <= 0 || pixels.height <= 0) {
        throw std::runtime_error("the browser drew nothing");
    }
    pixels.rgba.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
    frogjump_text_pixels(pixels.rgba.data());
    return pixels;
}

}  // namespace frogjump::platform
