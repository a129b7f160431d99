#pragma once

#include <chrono>
#include <string>

#include "platform/hosted/http/HttpTransport.h"
#include "platform/identity/IdentityProvider.h"

namespace frogjump::platform {

// The development identity provider of frogjump-server (/v1/idp/...), over HTTP. Make it on
// the main thread of a runtime.
class DevIdentityProviderClient : public IdentityProvider {
  public:
    // `baseUrl`: where frogjump-server listens, "http://127.0.0.1:8787". `caFile` as for
    // HttpBackendOptions. The player waits on each request behind the sign-in spinner, so one
    // without an answer fails after `timeout`.
    explicit DevIdentityProviderClient(std::string baseUrl, std::string caFile = {},
                                       std::chrono::milliseconds timeout = std::chrono::seconds(5));

    Task<Account> CreateAccount(std::string displayName) override;
    Task<std::string> IssueIdToken(std::string refreshToken, std::string audience) override;

  private:
    std::string _baseUrl;
    std::chrono::milliseconds _timeout;
    std::unique_ptr<HttpTransport> _transport;
};

}  // namespace frogjump::platform
