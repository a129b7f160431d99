#include "platform/frontend/desktop/TextCache.h"

#include <SDL2/SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "platform/frontend/desktop/GpuTextureCache.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

constexpr int MIN_PIXEL_SIZE = 4;
constexpr int MAX_PIXEL_SIZE = 512;

}  // namespace

TextCache::TextCache(FontFace font) : _face(std::move(font)) {
    if (TTF_Init() != 0) {
        throw std::runtime_error(fmt::format("SDL2_ttf does not start: {}", TTF_GetError()));
    }
    try {
        Font(16);  // fails now, with the file named, rather than at the first text
    } catch (...) {
        TTF_Quit();
        throw;
    }
}

TextCache::~TextCache() {
    for (auto& [key, entry] : _texts) {
        glDeleteTextures(1, &entry.rendered.texture);
    }
    for (auto& [size, font] : _fonts) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

TTF_Font& TextCache::Font(int pixelSize) {
    auto found = _fonts.find(pixelSize);
    if (found != _fonts.end()) {
        return *found->second;
    }
    TTF_Font* font = TTF_OpenFontIndex(_face.path.c_str(), pixelSize, _face.index);
    if (font == nullptr) {
        throw std::runtime_error(fmt::format("font '{}' (face {}) does not open: {}", _face.path,
                                             _face.index, TTF_GetError()));
    }
    return *_fonts.emplace(pixelSize, font).first->second;
}

const RenderedText& TextCache::Get(const std::string& text, int pixelSize, int wrapWidth) {
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    wrapWidth = std::max(wrapWidth, 0);
    Key key{text, pixelSize, wrapWidth};
    auto found = _texts.find(key);
    if (found == _texts.end()) {
        found = _texts.emplace(key, Entry{Render(text, pixelSize, wrapWidth), 0}).first;
    }
    found->second.lastUsed = _frame;
    return found->second.rendered;
}

RenderedText TextCache::Render(const std::string& text, int pixelSize, int wrapWidth) {
    if (text.empty()) {
        return {};
    }
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(&Font(pixelSize), text.c_str(),
                                                          SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(wrapWidth));
    SDL_Surface* rgba = surface != nullptr
                            ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0)
                            : nullptr;
    SDL_FreeSurface(surface);
    if (rgba == nullptr) {
        // Kept as an empty entry, so a bad text warns once rather than every frame.
        Log::Warning(fmt::format("text '{}' cannot be drawn: {}", text, TTF_GetError()));
        return {};
    }
    RenderedText rendered{
        GpuTextureCache::Upload(rgba->w, rgba->h, static_cast<const std::uint8_t*>(rgba->pixels),
                                rgba->pitch / 4),
        rgba->w, rgba->h};
    SDL_FreeSurface(rgba);
    return rendered;
}

void TextCache::EndFrame() {
    std::erase_if(_texts, [this](auto& item) {
        if (_frame - item.second.lastUsed < KEEP_FRAMES) {
            return false;
        }
        glDeleteTextures(1, &item.second.rendered.texture);
        return true;
    });
    ++_frame;
}

}  // namespace frogjump::platform
