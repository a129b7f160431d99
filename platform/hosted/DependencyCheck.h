#pragma once

#include <functional>

#include "platform/hosted/DependencyStatus.h"

namespace frogjump::platform {

// The start-up check that the backend the default app is configured for is there.
class DependencyCheck {
  public:
    // Asks the backend for its health, retrying briefly in case it is still starting (the
    // only fix a client can apply), and calls `continuation` with the outcome on a worker
    // thread: it must not touch main-thread state beyond completing a result or logging.
    static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation);
};

}  // namespace frogjump::platform
