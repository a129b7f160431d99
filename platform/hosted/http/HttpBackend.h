#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/Dispatcher.h"
#include "platform/hosted/Backend.h"
#include "platform/hosted/http/HttpTransport.h"
#include "protocol/Json.h"

namespace frogjump::platform {

struct HttpBackendOptions {
    // "http://127.0.0.1:8787": where frogjump-server listens.
    std::string baseUrl;
    // How long one request may take before it fails with UNAVAILABLE.
    std::chrono::milliseconds requestTimeout{10000};
    // How long, on the runtime clock, a read, call or sign-in that gets no answer (or
    // UNAVAILABLE) may go on, its repeats included, before its failure is reported: the player
    // waits on it. Its last request is cut short to end in time.
    std::chrono::milliseconds retryBudget{5000};
    // For HTTPS: a PEM file of the authorities to trust in place of the system's (a test's
    // own certificate); empty for the system's.
    std::string caFile = {};
};

// The client of frogjump-server over HTTP. Every exchange runs on the build's HTTP transport;
// tasks finish on the main thread. Exchanges that get no answer are sent again, calls with
// the same Idempotency-Key, so a lost answer never counts a call twice. A session that has
// expired, or has a tenth of its life left, is renewed with an ID token from the source given
// to SetIdTokenSource. A watch is a Server-Sent Events stream that reconnects with growing
// delays of at most a few seconds when it drops and reports each new value once. Make it on
// the main thread of a runtime.
class HttpBackend : public Backend {
  public:
    using IdTokenSource = std::function<Task<std::string>()>;

    explicit HttpBackend(HttpBackendOptions options);
    ~HttpBackend() override;

    // Where a fresh ID token for the signed-in player comes from (the identity provider's
    // silent sign-in). Without one, an expired session fails the calls.
    void SetIdTokenSource(IdTokenSource source) { _idTokenSource = std::move(source); }

    Task<User> SignIn(std::string idToken) override;
    std::optional<User> CurrentUser() const override;
    Task<DataSnapshot> Read(QueryDefinition query) override;
    std::unique_ptr<Subscription> Watch(QueryDefinition query, WatchSink sink) override;
    Task<Value> Call(std::string name, Value data, std::string idempotencyKey) override;
    void CheckHealth(std::function<void(DependencyStatus)> continuation) override;

  private:
    struct Session {
        User user;
        std::string token;
        double lifetimeSeconds = 0;
    };

    std::string TreeUrl(const QueryDefinition& query) const;
    Task<Session> StartSession(std::string idToken);
    void Install(const Session& session);
    Task<Value> CallOnce(std::string name, Value data, std::string idempotencyKey);
    Task<Value> CallInSession(std::string name, Value data, std::string idempotencyKey);
    bool NearlyExpired() const;
    Task<> Renew();
    Task<> RenewSession();
    void CheckHealthAttempt(int attemptsLeft, HttpTransport::Clock::time_point notBefore,
                            std::function<void(DependencyStatus)> continuation);

    HttpBackendOptions _options;
    std::shared_ptr<Dispatcher> _dispatcher;
    IdTokenSource _idTokenSource;
    // All on the main thread; the times are runtime-clock seconds.
    std::optional<User> _user;
    std::string _sessionToken;
    double _sessionExpiresAt = 0;
    double _sessionLifetime = 0;
    std::optional<Task<>> _renewal;
    std::unique_ptr<HttpTransport> _transport;
};

}  // namespace frogjump::platform
