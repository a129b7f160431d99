/*
 * Opens the chat link from the button on the same object. The link is asked for at each click, not
 * on waking, so settings replaced after this button woke still take effect.
 */
#include "screens/TelegramButtonUI.h"

#include "platform/engine/GameObject.h"
#include "platform/services/Application.h"
#include "platform/ui/Button.h"
#include "screens/OnlineSettings.h"

namespace frogjump::screens {

using namespace platform;

void TelegramButtonUI::Awake() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.Add(this, &TelegramButtonUI::OnClicked);
    }
}

void TelegramButtonUI::OnDestroy() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.Remove(this, &TelegramButtonUI::OnClicked);
    }
}

void TelegramButtonUI::OnClicked() {
    Application::OpenURL(OnlineSettings::Shared().ChannelLink());
}

}  // namespace frogjump::screens
