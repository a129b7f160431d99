#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Toggle.h"

namespace frogjump::audio {

// Binds the toggle on its own object to muting: the toggle on means both channels silent.
class AudioToggle : public platform::Component {
  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void OnToggleValueChanged(bool value);

    platform::Ref<platform::Toggle> _toggle;
};

}  // namespace frogjump::audio
