#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "screens/TotalSecondsUI.h"

namespace frogjump::devtools {

// A developer screen that puts a random lifetime on the shared counter display.
class TotalSecondsUITest : public platform::Component {
  public:
    platform::Ref<screens::TotalSecondsUI> totalSecondsUI;

    static constexpr auto Settings() { return std::tuple{&TotalSecondsUITest::totalSecondsUI}; }

    void SetTotalSeconds();
};

}  // namespace frogjump::devtools
