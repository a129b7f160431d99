#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/InputField.h"
#include "uikit/EasingNumber.h"

namespace frogjump::devtools {

// A developer screen that drives one easing number from two input fields.
class EasingNumberTest : public platform::Component {
  public:
    platform::Ref<uikit::EasingNumber> easingNumber;
    platform::Ref<platform::InputField> target;
    platform::Ref<platform::InputField> duration;

    static constexpr auto Settings() {
        return std::tuple{&EasingNumberTest::easingNumber, &EasingNumberTest::target,
                          &EasingNumberTest::duration};
    }

    void RandomTarget();
    // An unreadable number ends the operation with the error in the log.
    void UpdateText();
};

}  // namespace frogjump::devtools
