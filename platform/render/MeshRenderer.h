#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/math/Color.h"

namespace frogjump::platform {

// Draws the object's mesh (its MeshFilter) while enabled on an active object: the texture named
// by `texture` (a resource name; empty for none) tinted by `color`.
class MeshRenderer : public Component {
  public:
    Color color = Color::White();
    std::string texture;

    static constexpr auto Settings() {
        return std::tuple{&MeshRenderer::color, &MeshRenderer::texture};
    }
};

}  // namespace frogjump::platform
