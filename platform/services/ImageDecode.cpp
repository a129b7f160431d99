#include "platform/services/ImageDecode.h"

#include <fmt/format.h>
#include <stb_image.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace frogjump::platform {

namespace {

// Avatars are small; a larger picture would cost its decoded size in memory, per avatar.
constexpr int MAX_IMAGE_SIDE = 1024;

}  // namespace

std::shared_ptr<const Texture2D> DecodeImage(const unsigned char* bytes, std::size_t size,
                                             const std::string& url) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The size comes from the header, before anything is decoded.
    if (stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels) &&
        (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)) {
        throw std::runtime_error(fmt::format("the image at {} is {}x{}, larger than {}x{}", url,
                                             width, height, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE));
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels) {
        throw std::runtime_error(
            fmt::format("the file at {} is not an image: {}", url, stbi_failure_reason()));
    }
    // Decoded top row first; textures keep the bottom row first.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        std::copy_n(pixels.get() + rowBytes * (height - 1 - row), rowBytes,
                    rgba.data() + rowBytes * row);
    }
    return std::make_shared<const Texture2D>(width, height, std::move(rgba));
}

}  // namespace frogjump::platform
