#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/async/Dispatcher.h"
#include "platform/hosted/Backend.h"
#include "platform/hosted/memory/InMemoryStore.h"

namespace frogjump::platform {

// One client of an InMemoryStore, with the semantics of the HTTP client: each call takes
// effect at once but its task finishes on the main thread when the frame loop next runs
// continuations, and watches deliver there too. Make it on the main thread of a runtime.
class InMemoryBackend : public Backend {
  public:
    explicit InMemoryBackend(std::shared_ptr<InMemoryStore> store);
    ~InMemoryBackend() override;

    Task<User> SignIn(std::string idToken) override;
    std::optional<User> CurrentUser() const override { return _user; }
    Task<DataSnapshot> Read(QueryDefinition query) override;
    std::unique_ptr<Subscription> Watch(QueryDefinition query, WatchSink sink) override;
    // Answers arrive every time in memory, so keys are not needed and not kept.
    Task<Value> Call(std::string name, Value data, std::string idempotencyKey) override;
    void CheckHealth(std::function<void(DependencyStatus)> continuation) override;

  private:
    std::shared_ptr<InMemoryStore> _store;
    std::shared_ptr<Dispatcher> _dispatcher;
    std::optional<User> _user;
    std::mutex _checksMutex;
    std::vector<std::thread> _checks;
};

}  // namespace frogjump::platform
