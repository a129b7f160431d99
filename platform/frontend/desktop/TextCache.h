#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/frontend/desktop/TextRasterizer.h"

namespace frogjump::platform {

// A text rendered into a texture: white glyphs on transparent pixels, top row first, to be
// tinted when drawn. Empty texts have no texture.
struct RenderedText {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
};

// Renders texts with the front end's rasterizer and keeps the results as textures, because
// rendering a line costs far more than drawing it and most texts stay the same from frame to frame.
// Texts not drawn for a while (an old counter value) are freed.
class TextCache {
  public:
    // Frames a text may go undrawn before it is freed.
    static constexpr std::uint64_t KEEP_FRAMES = 120;

    explicit TextCache(std::unique_ptr<TextRasterizer> rasterizer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // `wrapWidth` in pixels breaks lines at that width; 0 keeps one line per line of the text.
    const RenderedText& Get(const std::string& text, int pixelSize, int wrapWidth);
    void EndFrame();
    // The rasterizer's font metrics, which line breaking measures with.
    TextMetrics& Metrics() { return *_rasterizer; }
    size_t Size() const { return _texts.size(); }

  private:
    using Key = std::tuple<std::string, int, int>;
    struct Entry {
        RenderedText rendered;
        std::uint64_t lastUsed;
    };
    RenderedText Render(const std::string& text, int pixelSize, int wrapWidth);
    // The text with its lines broken where they would grow wider than `wrapWidth` pixels.
    std::string Wrapped(const std::string& text, int pixelSize, int wrapWidth);

    std::unique_ptr<TextRasterizer> _rasterizer;
    std::map<Key, Entry> _texts;
    std::uint64_t _frame = 0;
};

}  // namespace frogjump::platform
