#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/Task.h"
#include "platform/hosted/DataSnapshot.h"
#include "platform/hosted/DependencyStatus.h"
#include "platform/hosted/QueryDefinition.h"
#include "platform/hosted/User.h"
#include "platform/hosted/Value.h"
#include "platform/hosted/ValueChangedEventArgs.h"

namespace frogjump::platform {

// A live watch; dropping it stops the deliveries.
class Subscription {
  public:
    virtual ~Subscription() = default;
};

// One client's connection to the hosted backend. The objects the game uses (Auth, Database,
// Functions, DependencyCheck) are thin handles over it. Calls are made on the main thread and
// their tasks finish there; a refusal fails the task with a BackendError.
class Backend {
  public:
    using WatchSink = std::function<void(const ValueChangedEventArgs&)>;

    virtual ~Backend() = default;

    // Exchanges an identity-provider ID token for a session: later calls act as that user.
    virtual Task<User> SignIn(std::string idToken) = 0;
    virtual std::optional<User> CurrentUser() const = 0;
    virtual Task<DataSnapshot> Read(QueryDefinition query) = 0;
    // Hands the current value, then each new one (each once), to `sink` on the main thread
    // until the subscription is dropped. A refused watch delivers one error and ends.
    virtual std::unique_ptr<Subscription> Watch(QueryDefinition query, WatchSink sink) = 0;
    // `idempotencyKey` names the user action: a repeat of it is answered, not redone. Empty: the
    // call makes a key of its own, which its own repeats share.
    virtual Task<Value> Call(std::string name, Value data, std::string idempotencyKey) = 0;
    // Calls `continuation` on a worker thread with the service's health.
    virtual void CheckHealth(std::function<void(DependencyStatus)> continuation) = 0;
};

}  // namespace frogjump::platform
