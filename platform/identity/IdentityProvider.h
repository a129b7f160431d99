#pragma once

#include <string>

#include "platform/async/Task.h"

namespace frogjump::platform {

// The identity provider's service: accounts with a long-lived refresh credential, and ID
// tokens issued against it for one audience. Failures are BackendErrors; a refresh credential
// the provider does not know (or revoked) is UNAUTHENTICATED.
class IdentityProvider {
  public:
    struct Account {
        std::string userId;
        std::string refreshToken;
    };

    virtual ~IdentityProvider() = default;
    virtual Task<Account> CreateAccount(std::string displayName) = 0;
    virtual Task<std::string> IssueIdToken(std::string refreshToken, std::string audience) = 0;
};

}  // namespace frogjump::platform
