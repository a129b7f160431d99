#pragma once

#include "platform/engine/Component.h"

namespace frogjump::screens {

// The chat-channel button: sits on the button and opens the channel's web link (a
// configuration value) in the system's handler for links.
class TelegramButtonUI : public platform::Component {
  public:
    void OnClicked();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace frogjump::screens
