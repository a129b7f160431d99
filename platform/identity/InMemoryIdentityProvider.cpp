/*
 * Serves account and token requests from the shared in-memory store, handing both to
 * FinishOnMainThread with the dispatcher that was current when the provider was constructed.
 */
#include "platform/identity/InMemoryIdentityProvider.h"

#include "platform/hosted/memory/FinishOnMainThread.h"

namespace frogjump::platform {

InMemoryIdentityProvider::InMemoryIdentityProvider(std::shared_ptr<InMemoryStore> store)
    : _store(std::move(store)), _dispatcher(CurrentDispatcher()) {}

Task<IdentityProvider::Account> InMemoryIdentityProvider::CreateAccount(std::string displayName) {
    return FinishOnMainThread<Account>(*_dispatcher, [&] {
        // The store has its own Account type; just the user id and refresh token are carried into
        // the interface's.
        InMemoryStore::Account account = _store->CreateAccount(displayName);
        return Account{account.userId, account.refreshToken};
    });
}

Task<std::string> InMemoryIdentityProvider::IssueIdToken(std::string refreshToken,
                                                         std::string audience) {
    return FinishOnMainThread<std::string>(
        *_dispatcher, [&] { return _store->IssueIdToken(refreshToken, audience); });
}

}  // namespace frogjump::platform
