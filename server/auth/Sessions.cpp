#include "server/auth/Sessions.h"

#include "protocol/CallError.h"
#include "server/auth/Encoding.h"

namespace frogjump::server {
namespace {

constexpr std::size_t TOKEN_BYTES = 32;

}  // namespace

WriteFunction Sessions::NewSession(const VerifiedIdentity& identity, std::int64_t nowSeconds) {
    std::string token = RandomToken(TOKEN_BYTES);
    SessionRecord session{identity.subject, identity.name, identity.picture,
                          nowSeconds + LIFETIME_SECONDS};
    protocol::Json answer = {{"uid", session.uid},
                             {"displayName", session.displayName},
                             {"photoUrl", session.photoUrl},
                             {"sessionToken", token},
                             {"expiresIn", LIFETIME_SECONDS}};
    return [hash = Sha256Hex(token), session, answer, nowSeconds,
            issuedAt = identity.issuedAt](TreeWriter& writer) {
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
    return [hash = Sha256Hex(token)](TreeWriter& writer) {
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

std::optional<SessionRecord> Sessions::Find(const std::string& token, std::int64_t nowSeconds) {
    std::string hash = Sha256Hex(token);
    std::optional<SessionRecord> session;
    _storage.Read([&](TreeReader& reader) { session = reader.Session(hash); });
    if (!session || session->expiresAt <= nowSeconds) {
        return std::nullopt;
    }
    return session;
}

}  // namespace frogjump::server
