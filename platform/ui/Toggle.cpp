/*
 * Keeps a toggle's state, its graphic and its change event in step; a click goes through SetIsOn,
 * which alone raises the event.
 */
#include "platform/ui/Toggle.h"

namespace frogjump::platform {

void Toggle::SetIsOn(bool isOn) {
    if (isOn == _isOn) {
        return;
    }
    // State and graphic change before the event, so a handler that calls IsOn sees the new value.
    SetIsOnWithoutNotify(isOn);
    onValueChanged.Raise(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool isOn) {
    _isOn = isOn;
    ShowState();
}

void Toggle::Click() {
    if (IsInteractable()) {
        SetIsOn(!_isOn);
    }
}

void Toggle::ShowState() {
    if (graphic) {
        graphic->SetEnabled(_isOn);
    }
}

}  // namespace frogjump::platform
