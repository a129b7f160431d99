/*
 * Reads both fields and passes them to the easing number; a random target is written into its
 * field first and then takes the same path as typed text.
 */
#include "devtools/EasingNumberTest.h"

#include <string>

#include "devtools/DecimalInput.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace frogjump::devtools {

using namespace platform;

void EasingNumberTest::RandomTarget() {
    target->text = std::to_string(Random::Range(0, 100000));
    UpdateText();
}

void EasingNumberTest::UpdateText() {
    try {
        // Both fields are parsed before SetValue, so one bad field changes nothing.
        std::int32_t value = ParseInt32(target->text);
        std::int32_t milliseconds = ParseInt32(duration->text);
        easingNumber->SetValue(value, milliseconds);
    } catch (const std::exception& error) {
        Log::Error(error.what());
    }
}

}  // namespace frogjump::devtools
