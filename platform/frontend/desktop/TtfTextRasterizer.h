#pragma once

#include <map>

#include "platform/frontend/desktop/FontLocator.h"
#include "platform/frontend/desktop/TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;

namespace frogjump::platform {

// Texts drawn with SDL2_ttf from one font face, opened once per pixel size.
class TtfTextRasterizer : public TextRasterizer {
  public:
    // Fails when the font cannot be opened.
    explicit TtfTextRasterizer(FontFace font);
    ~TtfTextRasterizer() override;
    TtfTextRasterizer(const TtfTextRasterizer&) = delete;
    TtfTextRasterizer& operator=(const TtfTextRasterizer&) = delete;

    TextPixels Render(const std::string& text, int pixelSize) override;
    float LineWidth(std::string_view utf8, int pixelSize) override;
    float LineHeight(int pixelSize) override;

  private:
    TTF_Font& Font(int pixelSize);

    FontFace _face;
    std::map<int, TTF_Font*> _fonts;
};

}  // namespace frogjump::platform
