#pragma once

#include <memory>

#include "platform/engine/Resources.h"
#include "platform/ui/Texture2D.h"

namespace frogjump::platform {

// An image registered under a resource path, which MeshRenderer::texture names.
class TextureAsset : public Asset {
  public:
    explicit TextureAsset(std::shared_ptr<const Texture2D> texture)
        : _texture(std::move(texture)) {}

    const std::shared_ptr<const Texture2D>& Texture() const { return _texture; }

  private:
    std::shared_ptr<const Texture2D> _texture;
};

}  // namespace frogjump::platform
