#include "platform/frontend/web/CanvasTextRasterizer.h"

#include <stdexcept>

extern "C" {
// CanvasText.js: measures and draws `text` into the page's text canvas and answers its size.
void frogjump_text_draw(const char* text, int pixelSize, int wrapWidth, int* width, int* height);
// The width of one line of `text` and the distance between lines, in pixels.
void frogjump_text_measure(const char* text, int pixelSize, float* width, float* lineHeight);
// Copies the pixels drawn last, top row first, into `rgba`.
void frogjump_text_pixels(unsigned char* rgba);
}

namespace frogjump::platform {

float CanvasTextRasterizer::LineWidth(std::string_view utf8, int pixelSize) {
    float width = 0;
    float lineHeight = 0;
    frogjump_text_measure(std::string(utf8).c_str(), pixelSize, &width, &lineHeight);
    return width;
}

float CanvasTextRasterizer::LineHeight(int pixelSize) {
    float width = 0;
    float lineHeight = 0;
    frogjump_text_measure("", pixelSize, &width, &lineHeight);
    return lineHeight;
}

TextPixels CanvasTextRasterizer::Render(const std::string& text, int pixelSize) {
    TextPixels pixels;
    // Lines come broken already (TextCache): the page only keeps to them.
    frogjump_text_draw(text.c_str(), pixelSize, 0, &pixels.width, &pixels.height);
    if (pixels.width <= 0 || pixels.height <= 0) {
        throw std::runtime_error("the browser drew nothing");
    }
    pixels.rgba.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
    frogjump_text_pixels(pixels.rgba.data());
    return pixels;
}

}  // namespace frogjump::platform
