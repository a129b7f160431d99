#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/async/Dispatcher.h"
#include "platform/hosted/Backend.h"
#include "platform/hosted/http/CurlWorker.h"
#include "protocol/Json.h"

namespace frogjump::platform {

struct HttpBackendOptions {
    // "http://127.0.0.1:8787": where frogjump-server listens.
    std::string baseUrl;
    // How long a request may take before it fails with UNAVAILABLE.
    std::chrono::milliseconds requestTimeout{10000};
    // For HTTPS: a PEM file of the authorities to trust in place of the system's (a test's
    // own certificate); empty for the system's.
    std::string caFile = {};
};

// The client of frogjump-server over HTTP. Every exchange runs on one libcurl worker thread;
// tasks finish on the main thread. A watch is a Server-Sent Events stream that reconnects
// with growing delays when it drops and reports each new value once. Make it on the main
// thread of a runtime.
class HttpBackend : public Backend {
  public:
    explicit HttpBackend(HttpBackendOptions options);
    ~HttpBackend() override;

    Task<User> SignIn(std::string idToken) override;
    std::optional<User> CurrentUser() const override;
    Task<DataSnapshot> Read(QueryDefinition query) override;
    std::unique_ptr<Subscription> Watch(QueryDefinition query, WatchSink sink) override;
    Task<Value> Call(std::string name, Value data) override;
    void CheckHealth(std::function<void(DependencyStatus)> continuation) override;

  private:
    std::string TreeUrl(const QueryDefinition& query) const;
    void CheckHealthAttempt(int attemptsLeft, CurlWorker::Clock::time_point notBefore,
                            std::function<void(DependencyStatus)> continuation);

    HttpBackendOptions _options;
    std::shared_ptr<Dispatcher> _dispatcher;
    mutable std::mutex _sessionMutex;
    std::optional<User> _user;
    std::string _sessionToken;
    CurlWorker _worker;
};

}  // namespace frogjump::platform
