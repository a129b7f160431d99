#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace frogjump::screens {

// A button that opens or closes one panel of a screen: sits on the button and, when it is
// clicked, activates `panel` (`opens` true) or deactivates it.
class PanelButton : public platform::Component {
  public:
    platform::Ref<platform::GameObject> panel;
    bool opens = true;

    static constexpr auto Settings() {
        return std::tuple{&PanelButton::panel, &PanelButton::opens};
    }

    void OnClicked();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace frogjump::screens
