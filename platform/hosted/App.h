#pragma once

#include <memory>

#include "platform/hosted/Backend.h"

namespace frogjump::platform {

namespace detail {
struct AppState;
}

// The backend application handle: one client connection (HTTP or in memory) shared by the
// Auth, Database and Functions handles made from it. Copies are the same app.
class App {
  public:
    explicit App(std::shared_ptr<Backend> backend);

    // The app of the default Auth, Database and Functions handles, which the program installs
    // at start-up. Throws std::logic_error when none is installed.
    static App DefaultInstance();
    static void SetDefaultInstance(App app);
    static void ClearDefaultInstance();

    Backend& GetBackend() const;
    bool operator==(const App& other) const { return _state == other._state; }

  private:
    friend class ValueChangedEvent;
    explicit App(std::shared_ptr<detail::AppState> state) : _state(std::move(state)) {}

    std::shared_ptr<detail::AppState> _state;
};

}  // namespace frogjump::platform
