#pragma once

#include "platform/engine/Component.h"

namespace frogjump::audio {

// Restarts the background music, looping, from its beginning when its scene starts.
class AudioAutoPlay : public platform::Component {
  protected:
    void Start() override;
};

}  // namespace frogjump::audio
