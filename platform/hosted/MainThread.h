#pragma once

#include <functional>

#include "platform/async/Dispatcher.h"

namespace frogjump::platform {

// Runs `work` on the main thread when the frame loop next resumes continuations. Any thread
// may call it. An exception escaping `work` is logged at error level.
void PostToMainThread(Dispatcher& dispatcher, std::function<void()> work);

}  // namespace frogjump::platform
