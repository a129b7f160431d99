/*
 * Keeps the process's default app behind a mutex and hands out copies, which share one state and
 * so one backend.
 */
#include "platform/hosted/App.h"

#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/hosted/AppState.h"

namespace frogjump::platform {
namespace {

std::mutex defaultMutex;
std::optional<App> defaultApp;

}  // namespace

App::App(std::shared_ptr<Backend> backend)
    : _state(std::make_shared<detail::AppState>(detail::AppState{std::move(backend), {}})) {
    // Tests the stored pointer because the parameter has been moved from; GetBackend relies on it
    // being set.
    if (!_state->backend) {
        throw std::invalid_argument("an app needs a backend connection");
    }
}

App App::DefaultInstance() {
    std::lock_guard lock(defaultMutex);
    if (!defaultApp) {
        throw std::logic_error("no backend app is installed: call App::SetDefaultInstance first");
    }
    return *defaultApp;
}

void App::SetDefaultInstance(App app) {
    std::lock_guard lock(defaultMutex);
    defaultApp = std::move(app);
}

void App::ClearDefaultInstance() {
    // Declared before the lock, so it is destroyed after the unlock and the app's teardown runs
    // without the mutex held.
    std::optional<App> old;
    std::lock_guard lock(defaultMutex);
    old.swap(defaultApp);
}

Backend& App::GetBackend() const {
    return *_state->backend;
}

}  // namespace frogjump::platform
