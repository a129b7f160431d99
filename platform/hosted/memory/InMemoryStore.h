#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/hosted/DataSnapshot.h"
#include "platform/hosted/DependencyStatus.h"
#include "platform/hosted/QueryDefinition.h"
#include "platform/hosted/User.h"
#include "platform/hosted/Value.h"
#include "platform/hosted/memory/InMemoryTree.h"

namespace frogjump::platform {

// What frogjump-server keeps, in process: the tree, the functions, sign-in and a development
// identity provider, shared by every InMemoryBackend made over it (one per simulated client).
// Used from the main thread only, except Health.
class InMemoryStore {
  public:
    struct Account {
        std::string userId;
        std::string refreshToken;
    };

    // `webClientId` is the audience sign-in accepts, as frogjump-server's --web-client-id.
    explicit InMemoryStore(std::string webClientId = "frogjump-local");

    // The operator's side: content such as "/version" or "/news" (null removes it).
    void Set(const std::string& path, Value value);
    Value Get(const std::string& path) const;
    void SetHealth(DependencyStatus status) { _health = status; }
    DependencyStatus Health() const { return _health; }

    // The identity provider. Throws BackendError: INVALID_ARGUMENT for an empty name,
    // UNAUTHENTICATED for a refresh token it does not know or has revoked.
    Account CreateAccount(const std::string& displayName, const std::string& photoUrl = "");
    std::string IssueIdToken(const std::string& refreshToken, const std::string& audience);
    void RevokeRefreshToken(const std::string& refreshToken);

    // The backend's side. Throws BackendError for what frogjump-server refuses.
    User VerifyIdToken(const std::string& idToken) const;
    DataSnapshot Read(const QueryDefinition& query) const { return _tree.Read(query); }
    Value Call(std::string_view name, const Value& data, const User& caller);

    // `changed` runs after every change of the tree until RemoveWatcher.
    int AddWatcher(std::function<void()> changed);
    void RemoveWatcher(int id);

  private:
    struct IssuedToken {
        User user;
        std::string audience;
    };

    void NotifyWatchers();

    std::string _webClientId;
    InMemoryTree _tree;
    std::atomic<DependencyStatus> _health{DependencyStatus::Available};
    std::map<std::string, User> _accountsByRefreshToken;
    std::map<std::string, IssuedToken> _issuedTokens;
    std::map<int, std::function<void()>> _watchers;
    int _nextWatcher = 0;
    std::int64_t _issued = 0;
};

}  // namespace frogjump::platform
