/*
 * Drops a click silently while the button is not interactable, so callers need no check of their
 * own.
 */
#include "platform/ui/Button.h"

namespace frogjump::platform {

void Button::Click() {
    if (IsInteractable()) {
        onClick.Raise();
    }
}

}  // namespace frogjump::platform
