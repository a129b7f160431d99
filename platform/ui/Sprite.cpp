/*
 * Checks the texture and rectangle before building a sprite, so that drawing code can rely on the
 * rectangle lying within the texture.
 */
#include "platform/ui/Sprite.h"

#include <fmt/format.h>

#include <stdexcept>

namespace frogjump::platform {

std::shared_ptr<const Sprite> Sprite::Create(std::shared_ptr<const Texture2D> texture, Rect rect,
                                             Vector2 pivot) {
    if (texture == nullptr) {
        throw std::invalid_argument("a sprite needs a texture");
    }
    // Edges may touch the border: in a texture 64 wide, x 32 with width 32 passes and width 33
    // does not. NaN fails every comparison and is refused too.
    bool inside = rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                  rect.x + rect.width <= static_cast<float>(texture->Width()) &&
                  rect.y + rect.height <= static_cast<float>(texture->Height());
    if (!inside) {
        throw std::invalid_argument(
            fmt::format("sprite rectangle ({}, {}, {}, {}) is not inside the {}x{} texture", rect.x,
                        rect.y, rect.width, rect.height, texture->Width(), texture->Height()));
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<const Sprite>(new Sprite(std::move(texture), rect, pivot));
}

}  // namespace frogjump::platform
