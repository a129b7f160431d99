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
// database signs nobody in. Every call looks its session up in the database, in the call's own
// write (Checked), so a session that is signed out or revoked (by this process or another on
// the same database) ends at once.
class Sessions {
  public:
    static constexpr std::int64_t LIFETIME_SECONDS = 24 * 60 * 60;

    explicit Sessions(Storage& storage) : _storage(storage) {}

    // The write that starts a session for the verified identity, as the player of its account
    // (made at the first sign-in), whose name and photo it keeps; it answers
    // {"uid", "displayName", "photoUrl", "sessionToken", "expiresIn"}, or refuses an ID token
    // issued before the player was revoked. It also deletes the sessions that have expired, so
    // that they do not pile up.
    static WriteFunction NewSession(const VerifiedIdentity& identity, std::int64_t nowSeconds);
    // The write that ends the session of a token; it answers {}.
    static WriteFunction EndSession(const std::string& token);
    // The write that ends every session of a player and their development account's refresh
    // token, and refuses the ID tokens issued until `nowSeconds`; it answers {"sessions": N},
    // the live sessions it ended, or refuses (NOT_FOUND) a uid no player has.
    static WriteFunction RevokePlayer(const std::string& uid, std::int64_t nowSeconds);
    // The write that ends every session of the player and refuses their sign-ins
    // (PERMISSION_DENIED) until the ban is lifted, when the tokens they hold sign them in
    // again; it answers {"sessions": N, "already": B}.
    static WriteFunction BanPlayer(const std::string& uid, std::int64_t nowSeconds);
    // The write that lifts a ban; it answers {"was": B}, whether the player was banned.
    static WriteFunction UnbanPlayer(const std::string& uid);

    // What the database keeps of a token, and what Remembered and Checked take: hashed once
    // per call.
    static std::string HashOf(std::string_view token);
    // The live session of a token (null when unknown or expired), from what this process saw
    // of the token in the last REMEMBER_SECONDS, so that a call need not wait for the database
    // before its write; the write then checks it.
    SharedSession Remembered(const std::string& tokenHash, std::int64_t nowSeconds);
    // `write`, refused (UNAUTHENTICATED) unless the token's session is still `session` and live
    // at `nowSeconds` when it runs. The check comes after `write` within the same transaction,
    // so that a group learns every row the call reads.
    static WriteFunction Checked(WriteFunction write, std::string tokenHash, SharedSession session,
                                 std::int64_t nowSeconds);

    static constexpr std::int64_t REMEMBER_SECONDS = 60;
    static constexpr std::size_t MAX_REMEMBERED = 100'000;

  private:
    // The live session of a token as the database holds it now.
    std::optional<CallerRecord> Find(const std::string& tokenHash, std::int64_t nowSeconds);

    struct Seen {
        SharedSession session;
        std::int64_t at = 0;
    };

    Storage& _storage;
    std::mutex _mutex;
    std::unordered_map<std::string, Seen> _seen;  // by token hash
};

}  // namespace frogjump::server
