#include "scenes/AudioToggleIcons.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace frogjump::scenes {

using namespace platform;

namespace {

constexpr int SIDE = 96;

// A white picture of the points of a 0..1 square (y up) for which `inside` holds.
std::shared_ptr<const Sprite> Draw(const std::function<bool(float x, float y)>& inside) {
    std::vector<std::uint8_t> rgba(SIDE * SIDE * 4);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            std::uint8_t* pixel = &rgba[(y * SIDE + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = inside((x + 0.5f) / SIDE, (y + 0.5f) / SIDE) ? 255 : 0;
        }
    }
    auto texture = std::make_shared<const Texture2D>(SIDE, SIDE, std::move(rgba));
    return Sprite::Create(texture, {0, 0, SIDE, SIDE}, {0, 0});
}

bool InSpeaker(float x, float y) {
    float dy = std::abs(y - 0.5f);
    bool box = x >= 0.16f && x < 0.34f && dy < 0.12f;
    // The cone widens from the box to its mouth.
    bool cone = x >= 0.34f && x < 0.54f && dy < 0.12f + (x - 0.34f) * 1.1f;
    // Two arcs in front of the mouth, within 45 degrees of the axis.
    float distance = std::hypot(x - 0.54f, y - 0.5f);
    bool ahead =
        x > 0.56f && std::abs(std::atan2(y - 0.5f, x - 0.54f)) < std::numbers::pi_v<float> / 4;
    bool wave = std::abs(distance - 0.16f) < 0.035f || std::abs(distance - 0.3f) < 0.035f;
    return box || cone || (ahead && wave);
}

bool InStroke(float x, float y) {
    // The diagonal from the lower left to the upper right, kept off the corners.
    return std::abs(x - y) < 0.1f && x > 0.1f && x < 0.9f;
}

}  // namespace

std::shared_ptr<const Sprite> SpeakerIcon() {
    static const std::shared_ptr<const Sprite> sprite = Draw(InSpeaker);
    return sprite;
}

std::shared_ptr<const Sprite> MutedStroke() {
    static const std::shared_ptr<const Sprite> sprite = Draw(InStroke);
    return sprite;
}

}  // namespace frogjump::scenes
