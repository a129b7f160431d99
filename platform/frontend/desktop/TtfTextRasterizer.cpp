/*
 * Measures and draws texts with SDL2_ttf, turning its surfaces into tightly packed RGBA bytes.
 * Measuring and drawing both get their font from Font, which opens a size on first use and keeps
 * it in a map until the destructor. The constructor starts the library and the destructor stops
 * it.
 */
#include "platform/frontend/desktop/TtfTextRasterizer.h"

#include <SDL2/SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace frogjump::platform {

TtfTextRasterizer::TtfTextRasterizer(FontFace font) : _face(std::move(font)) {
    if (TTF_Init() != 0) {
        throw std::runtime_error(fmt::format("SDL2_ttf does not start: {}", TTF_GetError()));
    }
    try {
        Font(16);  // fails now, with the file named, rather than at the first text
    } catch (...) {
        // The destructor does not run when a constructor throws, so the library has to be stopped
        // here.
        TTF_Quit();
        throw;
    }
}

TtfTextRasterizer::~TtfTextRasterizer() {
    // Fonts must be closed while the library is still running, hence before TTF_Quit.
    for (auto& [size, font] : _fonts) {
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

TTF_Font& TtfTextRasterizer::Font(int pixelSize) {
    auto found = _fonts.find(pixelSize);
    if (found != _fonts.end()) {
        return *found->second;
    }
    TTF_Font* font = TTF_OpenFontIndex(_face.path.c_str(), pixelSize, _face.index);
    if (font == nullptr) {
        throw std::runtime_error(fmt::format("font '{}' (face {}) does not open: {}", _face.path,
                                             _face.index, TTF_GetError()));
    }
    // The map keeps ownership; callers only borrow the font and must not close it.
    return *_fonts.emplace(pixelSize, font).first->second;
}

float TtfTextRasterizer::LineWidth(std::string_view utf8, int pixelSize) {
    int width = 0;
    int height = 0;
    // A text that cannot be measured cannot be drawn either, and drawing it says why.
    if (TTF_SizeUTF8(&Font(pixelSize), std::string(utf8).c_str(), &width, &height) != 0) {
        return 0;
    }
    return static_cast<float>(width);
}

float TtfTextRasterizer::LineHeight(int pixelSize) {
    return static_cast<float>(TTF_FontLineSkip(&Font(pixelSize)));
}

TextPixels TtfTextRasterizer::Render(const std::string& text, int pixelSize) {
    // A wrap length of 0 breaks at the text's own line breaks only.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(&Font(pixelSize), text.c_str(),
                                                          SDL_Color{255, 255, 255, 255}, 0);
    // On little-endian machines ABGR8888 lies in memory as the bytes R, G, B, A, the order
    // TextPixels promises.
    SDL_Surface* rgba = surface != nullptr
                            ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0)
                            : nullptr;
    // Freeing a null surface does nothing, so a failed render also passes through here and ends in
    // the throw below.
    SDL_FreeSurface(surface);
    if (rgba == nullptr) {
        throw std::runtime_error(TTF_GetError());
    }
    TextPixels pixels{rgba->w, rgba->h, {}};
    pixels.rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    const auto* rows = static_cast<const std::uint8_t*>(rgba->pixels);
    // A surface row may be padded to a pitch beyond width * 4, so rows are copied one by one: at
    // width 3, 12 bytes are taken from each and the padding is left behind.
    for (int row = 0; row < rgba->h; ++row) {
        std::copy_n(rows + static_cast<size_t>(row) * rgba->pitch, static_cast<size_t>(rgba->w) * 4,
                    pixels.rgba.data() + static_cast<size_t>(row) * rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    return pixels;
}

}  // namespace frogjump::platform
