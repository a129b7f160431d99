#pragma once

#include <memory>

#include "platform/async/Dispatcher.h"
#include "platform/hosted/memory/InMemoryStore.h"
#include "platform/identity/IdentityProvider.h"

namespace frogjump::platform {

// The identity provider of an InMemoryStore, for unit tests that sign in without a server.
// Its tasks finish on the main thread, as over the network. Make it on the main thread.
class InMemoryIdentityProvider : public IdentityProvider {
  public:
    explicit InMemoryIdentityProvider(std::shared_ptr<InMemoryStore> store);

    Task<Account> CreateAccount(std::string displayName) override;
    Task<std::string> IssueIdToken(std::string refreshToken, std::string audience) override;

  private:
    std::shared_ptr<InMemoryStore> _store;
    std::shared_ptr<Dispatcher> _dispatcher;
};

}  // namespace frogjump::platform
