/*
 * Switches a panel from the click of the button on the same object; `opens` is read at the click,
 * and without a panel the click does nothing.
 */
#include "screens/PanelButton.h"

#include "platform/ui/Button.h"

namespace frogjump::screens {

using namespace platform;

void PanelButton::Awake() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.Add(this, &PanelButton::OnClicked);
    }
}

void PanelButton::OnDestroy() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.Remove(this, &PanelButton::OnClicked);
    }
}

void PanelButton::OnClicked() {
    if (panel) {
        panel->SetActive(opens);
    }
}

}  // namespace frogjump::screens
