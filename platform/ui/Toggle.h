#pragma once

#include "platform/engine/Ref.h"
#include "platform/events/Event.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace frogjump::platform {

// An on/off switch. onValueChanged reports each change of the state with the new state; as with
// buttons, its handlers are not copied with the object. `graphic` (a check mark, optional) is
// enabled while the toggle is on.
class Toggle : public Selectable {
  public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic;

    static constexpr auto Settings() {
        return std::tuple{&Toggle::interactable, &Toggle::graphic, &Toggle::_isOn};
    }

    bool IsOn() const { return _isOn; }
    // Reports the new state when it differs from the current one.
    void SetIsOn(bool isOn);
    // Changes the state without reporting it, for code that shows a state it already knows.
    void SetIsOnWithoutNotify(bool isOn);
    // Flips the state when the toggle is interactable.
    void Click() override;

  protected:
    void Awake() override { ShowState(); }

  private:
    void ShowState();

    bool _isOn = false;
};

}  // namespace frogjump::platform
