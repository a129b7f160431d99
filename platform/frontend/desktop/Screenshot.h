#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Color.h"

namespace frogjump::platform {

// The pixels of a drawn frame: 8-bit RGB, top row first, as image files store them.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // Reads the frame drawn so far. Call before the buffers are swapped: afterwards the back
    // buffer's contents are undefined.
    static Screenshot ReadBackBuffer(int width, int height);

    // Pixel (x, y), with y counted from the bottom like every other screen position here.
    Color At(int x, int y) const;
    // Writes a PNG file; fails, naming the path, when it cannot.
    void SavePng(const std::string& path) const;
};

}  // namespace frogjump::platform
