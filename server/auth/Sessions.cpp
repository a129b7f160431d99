/*
 * Builds the database writes that start, end, revoke and ban sign-ins, and finds the session
 * behind a call's token. The static methods only prepare values and return a function; reading,
 * refusing and changing happen when it runs with a TreeWriter. A call goes from HashOf to
 * Remembered and then wraps its own write in Checked. _seen, guarded by _mutex, is just a
 * shortcut: ending a session does not clear it, and Checked compares the remembered session with
 * the stored one.
 */
#include "server/auth/Sessions.h"

#include "protocol/CallError.h"
#include "server/auth/DisplayName.h"
#include "server/auth/Encoding.h"

namespace frogjump::server {
namespace {

// Also the size of the random value whose hash RevokePlayer stores and whose text it drops.
constexpr std::size_t TOKEN_BYTES = 32;

constexpr std::size_t NEW_UID_BYTES = 15;

// The account the identity signed in with before; for the first trusted issuer, also one kept
// from before accounts were told apart by issuer, which becomes its own.
std::optional<AccountRecord> KnownAccount(TreeWriter& writer, const AccountRecord& identity,
                                          bool firstIssuer) {
    std::optional<AccountRecord> account = writer.Account(identity.issuer, identity.subject);
    // Other issuers do not get this second look-up, or a provider that happens to use the same
    // subject would take over an older player.
    if (!account && firstIssuer) {
        account = writer.Account("", identity.subject);
    }
    return account;
}

// A new player's uid: the subject of the first trusted issuer, as it always was, unless an
// account has it; otherwise random, and never one an account has, so that no issuer can name
// a subject into another issuer's player.
std::string NewUid(TreeWriter& writer, const std::string& subject, bool firstIssuer) {
    if (firstIssuer && !writer.UidInUse(subject)) {
        return subject;
    }
    // Draws again on a collision; the test runs in the write that stores the account.
    for (;;) {
        std::string uid = RandomToken(NEW_UID_BYTES);
        if (!writer.UidInUse(uid)) {
            return uid;
        }
    }
}

void RefuseUnknownPlayer(TreeWriter& writer, const std::string& uid) {
    // Either an account or a player record makes the uid known; it is refused only when both are
    // missing.
    if (!writer.UidInUse(uid) && !writer.Player(uid)) {
        throw protocol::CallError(protocol::Status::NotFound, "no player has the uid " + uid);
    }
}

// An unknown, a changed and an expired session get the same answer, so the client signs in again
// in each case.
[[noreturn]] void RefuseSession() {
    throw protocol::CallError(protocol::Status::Unauthenticated,
                              "the session token is unknown or has expired");
}

}  // namespace

WriteFunction Sessions::NewSession(const VerifiedIdentity& identity, std::int64_t nowSeconds) {
    // Made once, outside the write: the database gets the hash, and the text goes back in the
    // answer alone.
    std::string token = RandomToken(TOKEN_BYTES);
    // The uid stays empty until the write runs, since it depends on the accounts stored then.
    AccountRecord signedIn{identity.issuer, identity.subject, "", CleanDisplayName(identity.name),
                           identity.picture};
    return [hash = HashOf(token), token, signedIn, firstIssuer = identity.firstIssuer, nowSeconds,
            issuedAt = identity.issuedAt](TreeWriter& writer) mutable -> protocol::Json {
        std::optional<AccountRecord> stored = KnownAccount(writer, signedIn, firstIssuer);
        signedIn.uid = stored ? stored->uid : NewUid(writer, signedIn.subject, firstIssuer);
        // This and the next refusal come before the first Put, so a refused sign-in leaves neither
        // account nor session.
        if (writer.BannedAt(signedIn.uid)) {
            throw protocol::CallError(protocol::Status::PermissionDenied,
                                      std::string(protocol::BANNED_MESSAGE));
        }
        // Times are whole seconds, so a token issued in the second of the revocation may be older
        // than it and is refused: with a revocation at 1000, an `iat` of 1000 fails and 1001
        // passes.
        if (std::optional<std::int64_t> revoked = writer.RevokedAt(signedIn.uid);
            revoked && issuedAt <= *revoked) {
            throw protocol::CallError(protocol::Status::Unauthenticated,
                                      "the ID token was issued before the player's sign-ins "
                                      "were revoked");
        }
        // An empty `stored` is unequal to any record, so a first sign-in is written too; an
        // unchanged account costs no write.
        if (stored != signedIn) {
            writer.PutAccount(signedIn);
        }
        writer.DeleteSessionsExpiredBy(nowSeconds);
        // The database holds the moment of expiry, 87400 for a sign-in at 1000, while the answer
        // gives the duration, 86400.
        writer.PutSession(hash, {signedIn.uid, nowSeconds + LIFETIME_SECONDS});
        return {{"uid", signedIn.uid},
                {"displayName", signedIn.displayName},
                {"photoUrl", signedIn.photoUrl},
                {"sessionToken", token},
                {"expiresIn", LIFETIME_SECONDS}};
    };
}

WriteFunction Sessions::EndSession(const std::string& token) {
    return [hash = HashOf(token)](TreeWriter& writer) {
        // The answer is the same whether or not the token had a session, so signing out twice
        // looks the same to the client.
        writer.DeleteSession(hash);
        return protocol::Json::object();
    };
}

WriteFunction Sessions::RevokePlayer(const std::string& uid, std::int64_t nowSeconds) {
    return [uid, nowSeconds](TreeWriter& writer) -> protocol::Json {
        RefuseUnknownPlayer(writer, uid);
        // Counted before the revocation, which ends the very sessions being counted.
        std::int64_t live = writer.LiveSessionCount(uid, nowSeconds);
        // The account keeps its name but no refresh token anybody holds.
        writer.RevokePlayer(uid, Sha256Hex(RandomToken(TOKEN_BYTES)), nowSeconds);
        return {{"sessions", live}};
    };
}

WriteFunction Sessions::BanPlayer(const std::string& uid, std::int64_t nowSeconds) {
    return [uid, nowSeconds](TreeWriter& writer) -> protocol::Json {
        RefuseUnknownPlayer(writer, uid);
        std::int64_t ended = writer.LiveSessionCount(uid, nowSeconds);
        // Read before SetBanned, after which it would be true for everyone.
        bool already = writer.BannedAt(uid).has_value();
        writer.SetBanned(uid, nowSeconds);
        return {{"sessions", ended}, {"already", already}};
    };
}

WriteFunction Sessions::UnbanPlayer(const std::string& uid) {
    return [uid](TreeWriter& writer) -> protocol::Json {
        RefuseUnknownPlayer(writer, uid);
        bool was = writer.BannedAt(uid).has_value();
        // nullopt lifts the ban; for a player who was not banned the answer is just `was` false.
        writer.SetBanned(uid, std::nullopt);
        return {{"was", was}};
    };
}

std::string Sessions::HashOf(std::string_view token) {
    return Sha256Hex(token);
}

std::optional<CallerRecord> Sessions::Find(const std::string& tokenHash, std::int64_t nowSeconds) {
    std::optional<CallerRecord> session;
    _storage.Read([&](TreeReader& reader) { session = reader.Caller(tokenHash); });
    // A session is over in the second it expires: one with expiresAt 1000 is live at 999 and gone
    // at 1000. Remembered and Checked draw the line at the same place.
    if (!session || session->expiresAt <= nowSeconds) {
        return std::nullopt;
    }
    return session;
}

SharedSession Sessions::Remembered(const std::string& tokenHash, std::int64_t nowSeconds) {
    {
        // Held for the map alone and released before the database is read, so a slow read does not
        // stop other calls. Two threads may then both read the same token, and the later one
        // replaces the entry.
        std::lock_guard lock(_mutex);
        auto seen = _seen.find(tokenHash);
        // The age runs from the database read and hits do not renew it: an entry from 100 serves
        // until 159 and is read again at 160.
        if (seen != _seen.end() && nowSeconds - seen->second.at < REMEMBER_SECONDS &&
            seen->second.session->expiresAt > nowSeconds) {
            return seen->second.session;
        }
    }
    std::optional<CallerRecord> found = Find(tokenHash, nowSeconds);
    std::lock_guard lock(_mutex);
    if (!found) {
        // Drops an older entry of a session that has since ended.
        _seen.erase(tokenHash);
        return nullptr;
    }
    if (_seen.size() >= MAX_REMEMBERED) {
        _seen.clear();  // each is looked up again once: rare, and nothing is wrong meanwhile
    }
    // Shared and const, so calls still using the session keep it unchanged when the entry is
    // replaced or the map is cleared.
    auto session = std::make_shared<const CallerRecord>(std::move(*found));
    _seen.insert_or_assign(tokenHash, Seen{session, nowSeconds});
    return session;
}

WriteFunction Sessions::Checked(WriteFunction write, std::string tokenHash, SharedSession session,
                                std::int64_t nowSeconds) {
    // `session` must not be null, as the check dereferences it; a null from Remembered has to be
    // refused before this.
    return [write = std::move(write), hash = std::move(tokenHash), session = std::move(session),
            nowSeconds](TreeWriter& writer) {
        auto check = [&] {
            std::optional<SessionRecord> stored = writer.Session(hash);
            // The session only: the account's name, which a later sign-in may change, ends none.
            const SessionRecord& remembered = *session;
            // Catches a session that ended while it was still remembered, which can be up to a
            // minute after the database read.
            if (!stored || *stored != remembered || stored->expiresAt <= nowSeconds) {
                RefuseSession();
            }
        };
        protocol::Json answer;
        try {
            answer = write(writer);
        } catch (const protocol::CallError&) {
            // When the session has ended, this throws and replaces the write's own refusal, which
            // would mislead a caller who is no longer signed in; otherwise that refusal goes on.
            // Exceptions of other types pass without the check.
            check();  // a session that has ended is the first thing to tell
            throw;
        }
        // A throw here withholds the answer although `write` has succeeded.
        check();
        return answer;
    };
}

}  // namespace frogjump::server
