#pragma once

#include <optional>

#include "platform/async/Task.h"
#include "platform/hosted/App.h"
#include "platform/hosted/Credential.h"
#include "platform/hosted/User.h"

namespace frogjump::platform {

// The backend's authentication object of one app. Signing in makes the app's later function
// calls act as the signed-in user.
class Auth {
  public:
    static Auth DefaultInstance() { return Auth(App::DefaultInstance()); }
    static Auth GetAuth(App app) { return Auth(std::move(app)); }

    const App& GetApp() const { return _app; }
    // Fails with a BackendError (UNAUTHENTICATED, saying why) when the backend refuses.
    Task<User> SignInWithCredentialAsync(Credential credential) const {
        return _app.GetBackend().SignIn(credential.IdToken());
    }
    std::optional<User> CurrentUser() const { return _app.GetBackend().CurrentUser(); }

  private:
    explicit Auth(App app) : _app(std::move(app)) {}

    App _app;
};

}  // namespace frogjump::platform
