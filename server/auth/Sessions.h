#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/auth/IdTokenVerifier.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Backend sign-ins. A session token is random and is stored only as its hash, so a copy of the
// database signs nobody in.
class Sessions {
  public:
    static constexpr std::int64_t LIFETIME_SECONDS = 24 * 60 * 60;

    explicit Sessions(Storage& storage) : _storage(storage) {}

    // The write that starts a session for the verified identity; it answers
    // {"uid", "displayName", "photoUrl", "sessionToken", "expiresIn"}.
    WriteFunction NewSession(const VerifiedIdentity& identity, std::int64_t nowSeconds);

    // The live session of a token; nullopt when unknown or expired.
    std::optional<SessionRecord> Find(const std::string& token, std::int64_t nowSeconds);

  private:
    // Sessions are never changed once written, so found ones are kept in memory.
    static constexpr std::size_t CACHE_LIMIT = 100000;

    Storage& _storage;
    std::mutex _cacheMutex;
    std::unordered_map<std::string, SessionRecord> _cache;
};

}  // namespace frogjump::server
