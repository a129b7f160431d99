/*
 * Forwards the health check to the default app's backend; without an installed app it throws
 * std::logic_error.
 */
#include "platform/hosted/DependencyCheck.h"

#include "platform/hosted/App.h"

namespace frogjump::platform {

void DependencyCheck::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> continuation) {
    App::DefaultInstance().GetBackend().CheckHealth(std::move(continuation));
}

}  // namespace frogjump::platform
