#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Color.h"

namespace frogjump::platform {

// Something the front end draws in an element's rectangle: an image or a text. Only drawn
// elements catch pointer presses. Drawn while enabled on an active object.
class Graphic : public Component {
  public:
    Color color = Color::White();

    static constexpr auto Settings() { return std::tuple{&Graphic::color}; }
};

}  // namespace frogjump::platform
