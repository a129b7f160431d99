#pragma once

#include "platform/events/Event.h"
#include "platform/ui/Selectable.h"

namespace frogjump::platform {

// A push button. Handlers of onClick are not copied with the object (they point at the
// original's components): a component binds the buttons it refers to when it wakes, so each copy
// of a dialog template binds its own buttons.
class Button : public Selectable {
  public:
    Event<> onClick;

    static constexpr auto Settings() { return std::tuple{&Button::interactable}; }

    // Raises onClick once when the button is interactable.
    void Click() override;
};

}  // namespace frogjump::platform
