/*
 * Draws a 64 by 64 grey picture on the first call and returns the same sprite from then on, with
 * InFigure deciding for each pixel whether it belongs to the figure or the background.
 */
#include "screens/AvatarPlaceholder.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace frogjump::screens {

using namespace platform;

namespace {

constexpr int SIDE = 64;

bool InFigure(float x, float y) {
    // A head above the middle and the shoulders below it, on a 0..1 square with y up.
    bool head = std::hypot(x - 0.5f, y - 0.62f) < 0.2f;
    // An ellipse reaching 0.42 to each side and 0.3 upwards from (0.5, 0.05): it tops out at 0.35,
    // so a strip of background stays below the head, which ends at 0.42.
    bool shoulders = y < 0.38f && std::hypot((x - 0.5f) / 1.4f, y - 0.05f) < 0.3f;
    return head || shoulders;
}

}  // namespace

std::shared_ptr<const Sprite> AvatarPlaceholder() {
    static const std::shared_ptr<const Sprite> sprite = [] {
        std::vector<std::uint8_t> rgba(SIDE * SIDE * 4);
        for (int y = 0; y < SIDE; ++y) {
            for (int x = 0; x < SIDE; ++x) {
                bool figure = InFigure((x + 0.5f) / SIDE, (y + 0.5f) / SIDE);
                std::uint8_t shade = figure ? 235 : 170;
                std::uint8_t* pixel = &rgba[(y * SIDE + x) * 4];
                pixel[0] = pixel[1] = pixel[2] = shade;
                pixel[3] = 255;
            }
        }
        auto texture = std::make_shared<const Texture2D>(SIDE, SIDE, std::move(rgba));
        return Sprite::Create(texture, {0, 0, SIDE, SIDE}, {0, 0});
    }();
    return sprite;
}

}  // namespace frogjump::screens
