#pragma once

#include <string>

#include "platform/async/Task.h"
#include "platform/hosted/App.h"
#include "platform/hosted/Value.h"

namespace frogjump::platform {

// One callable function of the backend, called as the app's signed-in user.
class HttpsCallableReference {
  public:
    // The function's result; a refusal fails the task with a BackendError carrying the status
    // name ("INVALID_ARGUMENT", "PERMISSION_DENIED", ...) and the backend's message. Calls with
    // the same `idempotencyKey` are one user action, carried out once (see Backend::Call).
    Task<Value> CallAsync(Value data = Value::Map{}, std::string idempotencyKey = "") const {
        return _app.GetBackend().Call(_name, std::move(data), std::move(idempotencyKey));
    }

  private:
    friend class Functions;
    HttpsCallableReference(App app, std::string name)
        : _app(std::move(app)), _name(std::move(name)) {}

    App _app;
    std::string _name;
};

// The callable functions of one app.
class Functions {
  public:
    static Functions DefaultInstance() { return Functions(App::DefaultInstance()); }
    static Functions GetInstance(App app) { return Functions(std::move(app)); }

    HttpsCallableReference GetHttpsCallable(std::string name) const {
        return HttpsCallableReference(_app, std::move(name));
    }

  private:
    explicit Functions(App app) : _app(std::move(app)) {}

    App _app;
};

}  // namespace frogjump::platform
