/*
 * Serves texts as GL textures keyed by string, pixel size and wrap width; a miss breaks the lines,
 * rasterizes them and uploads the pixels. Get stamps the entry with the current frame number, and
 * EndFrame frees entries whose stamp is too old before advancing that number. Both, like the
 * destructor, need the GL context current.
 */
#include "platform/frontend/desktop/TextCache.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <stdexcept>

#include "platform/frontend/desktop/GpuTextureCache.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

constexpr int MIN_PIXEL_SIZE = 4;
constexpr int MAX_PIXEL_SIZE = 512;

}  // namespace

TextCache::TextCache(std::unique_ptr<TextRasterizer> rasterizer)
    : _rasterizer(std::move(rasterizer)) {}

TextCache::~TextCache() {
    for (auto& [key, entry] : _texts) {
        glDeleteTextures(1, &entry.rendered.texture);
    }
}

const RenderedText& TextCache::Get(const std::string& text, int pixelSize, int wrapWidth) {
    // Clamping comes before the key is built, so sizes 512 and 600 share one entry, as do wrap
    // widths 0 and -5.
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    wrapWidth = std::max(wrapWidth, 0);
    Key key{text, pixelSize, wrapWidth};
    auto found = _texts.find(key);
    if (found == _texts.end()) {
        found = _texts.emplace(key, Entry{Render(text, pixelSize, wrapWidth), 0}).first;
    }
    found->second.lastUsed = _frame;
    // Map nodes do not move, so the reference holds until EndFrame erases the entry.
    return found->second.rendered;
}

std::string TextCache::Wrapped(const std::string& text, int pixelSize, int wrapWidth) {
    if (wrapWidth <= 0) {
        return text;
    }
    std::vector<std::string> lines =
        BreakLines(text, static_cast<float>(wrapWidth), pixelSize, *_rasterizer);
    return fmt::format("{}", fmt::join(lines, "\n"));
}

RenderedText TextCache::Render(const std::string& text, int pixelSize, int wrapWidth) {
    if (text.empty()) {
        return {};
    }
    TextPixels pixels;
    try {
        pixels = _rasterizer->Render(Wrapped(text, pixelSize, wrapWidth), pixelSize);
    } catch (const std::exception& error) {
        // Kept as an empty entry, so a bad text warns once rather than every frame.
        Log::Warning(fmt::format("text '{}' cannot be drawn: {}", text, error.what()));
        return {};
    }
    return {GpuTextureCache::Upload(pixels.width, pixels.height, pixels.rgba.data(), pixels.width),
            pixels.width, pixels.height};
}

void TextCache::EndFrame() {
    std::erase_if(_texts, [this](auto& item) {
        // With KEEP_FRAMES at 120, an entry last used in frame 10 goes at the end of frame 130.
        if (_frame - item.second.lastUsed < KEEP_FRAMES) {
            return false;
        }
        // GL ignores texture 0, so empty entries need no check.
        glDeleteTextures(1, &item.second.rendered.texture);
        return true;
    });
    ++_frame;
}

}  // namespace frogjump::platform
