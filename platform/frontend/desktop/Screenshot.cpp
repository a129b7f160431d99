/*
 * Copies the back buffer into memory as RGB bytes, turning OpenGL's bottom-up rows into top-down
 * ones, and then serves single pixels or a PNG from that copy.
 */
#include "platform/frontend/desktop/Screenshot.h"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <algorithm>
#include <stdexcept>

namespace frogjump::platform {

Screenshot Screenshot::ReadBackBuffer(int width, int height) {
    Screenshot shot{width, height, {}};
    size_t row = static_cast<size_t>(width) * 3;
    std::vector<std::uint8_t> bottomUp(row * static_cast<size_t>(height));
    glReadBuffer(GL_BACK);
    // Rows must be tightly packed to match the buffer: at width 3 a row is 9 bytes, which the
    // default alignment of 4 would pad to 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    shot.rgb.resize(bottomUp.size());
    for (int y = 0; y < height; ++y) {
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * y), row,
                    shot.rgb.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - y)));
    }
    return shot;
}

Color Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        throw std::out_of_range(
            fmt::format("pixel ({}, {}) is outside the {}x{} screenshot", x, y, width, height));
    }
    // Undoes the flip made while reading: in a 10-pixel-high shot, y = 0 is stored row 9 and y = 9
    // is row 0.
    size_t index = (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    return {rgb[index] / 255.0f, rgb[index + 1] / 255.0f, rgb[index + 2] / 255.0f, 1};
}

void Screenshot::SavePng(const std::string& path) const {
    if (stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) == 0) {
        throw std::runtime_error(fmt::format("cannot write the screenshot to '{}'", path));
    }
}

}  // namespace frogjump::platform
