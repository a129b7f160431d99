#pragma once

#include "platform/engine/Component.h"

namespace frogjump::platform {

// Size wishes of an element for the layout that arranges it, in canvas units; a negative value
// means "no wish".
class LayoutElement : public Component {
  public:
    static constexpr float UNSET = -1;

    float minWidth = UNSET;
    float minHeight = UNSET;
    float preferredWidth = UNSET;
    float preferredHeight = UNSET;

    static constexpr auto Settings() {
        return std::tuple{&LayoutElement::minWidth, &LayoutElement::minHeight,
                          &LayoutElement::preferredWidth, &LayoutElement::preferredHeight};
    }
};

}  // namespace frogjump::platform
