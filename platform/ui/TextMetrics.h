#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frogjump::platform {

class Text;

// How wide a line of text is drawn and how far apart its lines are, in pixels at a font's pixel
// size. The front end that draws installs its font's metrics, so that layouts measure texts
// exactly as they are drawn; without one (headless) an estimate stands in: a full em for each
// Chinese character, a little over half an em for each other one.
class TextMetrics {
  public:
    virtual ~TextMetrics() = default;
    virtual float LineWidth(std::string_view utf8, int pixelSize) = 0;
    virtual float LineHeight(int pixelSize) = 0;

    // The installed metrics, or the estimate.
    static TextMetrics& Current();
    // `metrics` must outlive its installation; none restores the estimate.
    static void Install(TextMetrics* metrics);
};

// Breaks `text` into the lines it is drawn in at `maxWidth` pixels: at its own line breaks, and
// where a line would grow wider than `maxWidth`, between any two Chinese characters or at a
// space, keeping Latin words and numbers whole (a word wider than a whole line is cut) and
// keeping closing punctuation with the character before it. A `maxWidth` of 0 or less breaks only
// at the text's own line breaks.
std::vector<std::string> BreakLines(std::string_view text, float maxWidth, int pixelSize,
                                    TextMetrics& metrics);

// The height, in canvas units, that `text` takes when drawn wrapped at `width` canvas units on
// its canvas (whose scale factor sets the pixel size it is drawn at).
float TextHeight(const Text& text, float width);

}  // namespace frogjump::platform
