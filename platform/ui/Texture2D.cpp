/*
 * Checks an image's size and byte count as it is constructed, the one point where its pixels are
 * set.
 */
#include "platform/ui/Texture2D.h"

#include <fmt/format.h>

#include <stdexcept>

namespace frogjump::platform {

Texture2D::Texture2D(int width, int height, std::vector<std::uint8_t> rgba)
    : _width(width), _height(height), _rgba(std::move(rgba)) {
    // Must come before the byte count: a negative side cast to size_t would become a huge number.
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) {
        throw std::invalid_argument(
            fmt::format("texture size {}x{} is outside 1..{}", width, height, MAX_SIDE));
    }
    // Four bytes per pixel, so a 2x3 texture needs 24.
    size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (_rgba.size() != expected) {
        throw std::invalid_argument(fmt::format("a {}x{} texture needs {} RGBA bytes, got {}",
                                                width, height, expected, _rgba.size()));
    }
}

}  // namespace frogjump::platform
