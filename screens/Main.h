#pragma once

#include "platform/engine/Component.h"

namespace frogjump::screens {

// The play control of "Main": sits on the play button and loads "Game" when it is clicked.
class Main : public platform::Component {
  public:
    void OnStartPlay();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace frogjump::screens
