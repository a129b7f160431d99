#pragma once

#include "platform/async/Task.h"

namespace frogjump::platform {

// Completes after `milliseconds` of the runtime clock (which the headless driver steps).
Task<> Delay(int milliseconds);

}  // namespace frogjump::platform
