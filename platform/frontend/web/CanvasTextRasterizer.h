#pragma once

#include "platform/frontend/desktop/TextRasterizer.h"

namespace frogjump::platform {

// Texts drawn by the browser (Canvas 2D fillText) with the system's own fonts, so the page
// ships no font file and Chinese comes out in whatever the device reads it in.
class CanvasTextRasterizer : public TextRasterizer {
  public:
    TextPixels Render(const std::string& text, int pixelSize) override;
    float LineWidth(std::string_view utf8, int pixelSize) override;
    float LineHeight(int pixelSize) override;
};

}  // namespace frogjump::platform
