#pragma once

#include "platform/engine/Component.h"

namespace frogjump::platform {

// A control the pointer can press: a button or a toggle. The front end finds it with
// Canvas::SelectableAt and calls Click when a press is released on it; tests call Click directly.
class Selectable : public Component {
  public:
    bool interactable = true;

    static constexpr auto Settings() { return std::tuple{&Selectable::interactable}; }

    // Interactable, and enabled on an active object of a running scene.
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    // Does nothing unless the control is interactable.
    virtual void Click() = 0;
};

}  // namespace frogjump::platform
