#pragma once

#include <cstdint>
#include <vector>

namespace frogjump::platform {

// An image in memory: width × height pixels of 8-bit RGBA, row by row from the bottom row up
// (so that texture coordinates, like UI coordinates, have y up). Textures do not change once
// made, so sprites and the renderer can share them freely.
class Texture2D {
  public:
    static constexpr int MAX_SIDE = 16384;

    // Fails unless both sides are in 1..MAX_SIDE and there are exactly 4 bytes per pixel.
    Texture2D(int width, int height, std::vector<std::uint8_t> rgba);

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint8_t>& Pixels() const { return _rgba; }

  private:
    int _width;
    int _height;
    std::vector<std::uint8_t> _rgba;
};

}  // namespace frogjump::platform
