/*
 * Builds the database writes that start, end and revoke sessions, and wraps other writes in a
 * session check. Each write is returned as a function and changes nothing until it is run with a
 * TreeWriter. A call's token goes through HashOf to Remembered, which may answer from _seen, and
 * then to Checked, which compares that answer with the stored row. _seen is guarded by _mutex and
 * may lag behind the database, which is why the later check is needed.
 */
#include "server/auth/Sessions.h"

#include "protocol/CallError.h"
#include "server/auth/Encoding.h"

namespace frogjump::server {
namespace {

constexpr std::size_t TOKEN_BYTES = 32;

[[noreturn]] void RefuseSession() {
    throw protocol::CallError(protocol::Status::Unauthenticated,
                              "the session token is unknown or has expired");
}

}  // namespace

WriteFunction Sessions::NewSession(const VerifiedIdentity& identity, std::int64_t nowSeconds) {
    // The token is drawn here and not in the returned write, so running the write again would
    // store and answer the same token.
    std::string token = RandomToken(TOKEN_BYTES);
    SessionRecord session{identity.subject, identity.name, identity.picture,
                          nowSeconds + LIFETIME_SECONDS};
    protocol::Json answer = {{"uid", session.uid},
                             {"displayName", session.displayName},
                             {"photoUrl", session.photoUrl},
                             {"sessionToken", token},
                             {"expiresIn", LIFETIME_SECONDS}};
    return [hash = HashOf(token), session, answer, nowSeconds,
            issuedAt = identity.issuedAt](TreeWriter& writer) {
        // The test comes before any change to the tree. With a revocation at 1000, an ID token
        // issued at 1000 is refused and one issued at 1001 passes.
        if (std::optional<std::int64_t> revoked = writer.RevokedAt(session.uid);
            revoked && issuedAt <= *revoked) {
            throw protocol::CallError(protocol::Status::Unauthenticated,
                                      "the ID token was issued before the player's sign-ins "
                                      "were revoked");
        }
        writer.DeleteSessionsExpiredBy(nowSeconds);
        writer.PutSession(hash, session);
        return answer;
    };
}

WriteFunction Sessions::EndSession(const std::string& token) {
    return [hash = HashOf(token)](TreeWriter& writer) {
        writer.DeleteSession(hash);
        return protocol::Json::object();
    };
}

WriteFunction Sessions::RevokePlayer(const std::string& uid, std::int64_t nowSeconds) {
    // The account keeps its name but no refresh token anybody holds.
    return [uid, unknown = Sha256Hex(RandomToken(TOKEN_BYTES)), nowSeconds](TreeWriter& writer) {
        writer.RevokePlayer(uid, unknown, nowSeconds);
        return protocol::Json::object();
    };
}

std::string Sessions::HashOf(std::string_view token) {
    return Sha256Hex(token);
}

std::optional<SessionRecord> Sessions::Find(const std::string& tokenHash, std::int64_t nowSeconds) {
    std::optional<SessionRecord> session;
    _storage.Read([&](TreeReader& reader) { session = reader.Session(tokenHash); });
    // A session is over at expiresAt itself: one that expires at 1000 is gone when nowSeconds is
    // 1000.
    if (!session || session->expiresAt <= nowSeconds) {
        return std::nullopt;
    }
    return session;
}

SharedSession Sessions::Remembered(const std::string& tokenHash, std::int64_t nowSeconds) {
    {
        std::lock_guard lock(_mutex);
        auto seen = _seen.find(tokenHash);
        // An entry made at 1000 serves up to 1059; at 1060 the database is asked again.
        if (seen != _seen.end() && nowSeconds - seen->second.at < REMEMBER_SECONDS &&
            seen->second.session->expiresAt > nowSeconds) {
            return seen->second.session;
        }
    }
    // The lock is not held during this read, so a slow database does not block lookups of
    // remembered tokens. Two threads may read the same token at once, and the later
    // insert_or_assign wins.
    std::optional<SessionRecord> found = Find(tokenHash, nowSeconds);
    std::lock_guard lock(_mutex);
    if (!found) {
        _seen.erase(tokenHash);
        return nullptr;
    }
    if (_seen.size() >= MAX_REMEMBERED) {
        _seen.clear();  // each is looked up again once: rare, and nothing is wrong meanwhile
    }
    // Callers share ownership of the record, so clearing or replacing the entry does not
    // invalidate a session they still hold.
    auto session = std::make_shared<const SessionRecord>(std::move(*found));
    _seen.insert_or_assign(tokenHash, Seen{session, nowSeconds});
    return session;
}

WriteFunction Sessions::Checked(WriteFunction write, std::string tokenHash, SharedSession session,
                                std::int64_t nowSeconds) {
    // The session must not be null, because the check dereferences it; a null from Remembered has
    // to be handled before this.
    return [write = std::move(write), hash = std::move(tokenHash), session = std::move(session),
            nowSeconds](TreeWriter& writer) {
        auto check = [&] {
            std::optional<SessionRecord> stored = writer.Session(hash);
            // A row that differs from the remembered one is refused too, since the write was
            // prepared for the remembered session.
            if (!stored || *stored != *session || stored->expiresAt <= nowSeconds) {
                RefuseSession();
            }
        };
        protocol::Json answer;
        try {
            answer = write(writer);
        } catch (const protocol::CallError&) {
            check();  // a session that has ended is the first thing to tell
            throw;
        }
        check();
        return answer;
    };
}

}  // namespace frogjump::server
