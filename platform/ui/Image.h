#pragma once

#include <memory>

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace frogjump::platform {

// Draws a sprite stretched over the element's rectangle, tinted by `color`; without a sprite it
// fills the rectangle with `color`.
class Image : public Graphic {
  public:
    std::shared_ptr<const Sprite> sprite;

    static constexpr auto Settings() { return std::tuple{&Image::color, &Image::sprite}; }
};

}  // namespace frogjump::platform
