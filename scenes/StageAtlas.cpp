/*
 * Paints a square RGBA picture texel by texel and offers it as a resource. DrawStageAtlas asks
 * AtlasColour for the colour at each texel's centre, and the factory given to Resources draws a
 * new texture on each run. The colour depends on the position alone, so repeated drawings are the
 * same.
 */
#include "scenes/StageAtlas.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/Resources.h"
#include "platform/render/TextureAsset.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

constexpr int SIDE = 256;

struct Rgb {
    std::uint8_t r, g, b;
};

// The colour at (u, v), both in [0, 1], v up.
Rgb AtlasColour(float u, float v) {
    bool picture = u >= 0.14f && u <= 0.78f && v >= 0.03f && v <= 0.562f;
    bool top = u >= 0.14f && u <= 0.9f && v > 0.562f && v <= 0.92f;
    if (picture) {
        // A lily pad: a dark green disc on water.
        float du = (u - 0.46f) / 0.3f;
        // The pad is an ellipse in atlas coordinates, u 0.16 to 0.76 and v 0.05 to 0.55, so it
        // stays inside the picture.
        float dv = (v - 0.3f) / 0.25f;
        return du * du + dv * dv < 1 ? Rgb{46, 139, 60} : Rgb{60, 120, 190};
    }
    if (top) {
        return {150, 210, 120};
    }
    // The fraction is the position within a grid cell: u 0.34 gives 1.02, so 0.02 into the second
    // cell, which is under 0.03 and thus a line.
    float cellU = u * 3 - std::floor(u * 3);
    float cellV = v * 3 - std::floor(v * 3);
    bool line = cellU < 0.03f || cellU > 0.97f || cellV < 0.03f || cellV > 0.97f;
    return line ? Rgb{90, 90, 90} : Rgb{200, 200, 200};
}

}  // namespace

std::shared_ptr<const Texture2D> DrawStageAtlas() {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(SIDE * SIDE * 4);
    for (int row = 0; row < SIDE; ++row) {
        for (int column = 0; column < SIDE; ++column) {
            Rgb colour = AtlasColour((column + 0.5f) / SIDE, (row + 0.5f) / SIDE);
            rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, 255});
        }
    }
    return std::make_shared<const Texture2D>(SIDE, SIDE, std::move(rgba));
}

void RegisterStageAtlas() {
    Resources::RegisterAsset(STAGE_ATLAS_PATH,
                             [] { return std::make_unique<TextureAsset>(DrawStageAtlas()); });
}

}  // namespace frogjump::scenes
