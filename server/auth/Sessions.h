#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/auth/IdTokenVerifier.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Backend sign-ins. A session token is random and is stored only as its hash, so a copy of the
// database signs nobody in. Every call looks its session up in the database, so a session that
// is signed out or revoked (by this process or another on the same database) ends at once.
class Sessions {
  public:
    static constexpr std::int64_t LIFETIME_SECONDS = 24 * 60 * 60;

    explicit Sessions(Storage& storage) : _storage(storage) {}

    // The write that starts a session for the verified identity; it answers
    // {"uid", "displayName", "photoUrl", "sessionToken", "expiresIn"}, or refuses an ID token
    // issued before the player was revoked. It also deletes the sessions that have expired, so
    // that they do not pile up.
    static WriteFunction NewSession(const VerifiedIdentity& identity, std::int64_t nowSeconds);
    // The write that ends the session of a token; it answers {}.
    static WriteFunction EndSession(const std::string& token);
    // The write that ends every session of a player and their development account's refresh
    // token, and refuses the ID tokens issued until `nowSeconds`.
    static WriteFunction RevokePlayer(const std::string& uid, std::int64_t nowSeconds);

    // The live session of a token; nullopt when unknown or expired.
    std::optional<SessionRecord> Find(const std::string& token, std::int64_t nowSeconds);

  private:
    Storage& _storage;
};

}  // namespace frogjump::server
