#pragma once

#include <memory>

#include "platform/math/Vector2.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Texture2D.h"

namespace frogjump::platform {

// A part of a texture to draw: a rectangle in texture pixels (lower-left origin) and a pivot as a
// fraction of that rectangle.
class Sprite {
  public:
    // Fails when there is no texture or the rectangle is empty or leaves the texture.
    static std::shared_ptr<const Sprite> Create(std::shared_ptr<const Texture2D> texture, Rect rect,
                                                Vector2 pivot);

    const std::shared_ptr<const Texture2D>& Texture() const { return _texture; }
    Rect TextureRect() const { return _rect; }
    Vector2 Pivot() const { return _pivot; }

  private:
    Sprite(std::shared_ptr<const Texture2D> texture, Rect rect, Vector2 pivot)
        : _texture(std::move(texture)), _rect(rect), _pivot(pivot) {}

    std::shared_ptr<const Texture2D> _texture;
    Rect _rect;
    Vector2 _pivot;
};

}  // namespace frogjump::platform
