/*
 * Puts a random time span on the counter display and logs it.
 */
#include "devtools/TotalSecondsUITest.h"

#include <fmt/format.h>

#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace frogjump::devtools {

using namespace platform;

void TotalSecondsUITest::SetTotalSeconds() {
    // Both ends of the range exceed 2147483647, hence the 64-bit cast below.
    float seconds = Random::Range(3.5e9f, 9e9f);
    Log::Info(fmt::format("seconds: {}", seconds));
    std::chrono::seconds span(static_cast<std::int64_t>(seconds));
    totalSecondsUI->_timeSpan = span;
    totalSecondsUI->SetTotalTimeFormat(span, 500).Forget();
}

}  // namespace frogjump::devtools
