#include "server/auth/Sessions.h"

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
    return [hash = Sha256Hex(token), session, answer](TreeWriter& writer) {
        writer.PutSession(hash, session);
        return answer;
    };
}

std::optional<SessionRecord> Sessions::Find(const std::string& token, std::int64_t nowSeconds) {
    std::string hash = Sha256Hex(token);
    std::optional<SessionRecord> session;
    {
        std::lock_guard lock(_cacheMutex);
        if (auto found = _cache.find(hash); found != _cache.end()) {
            session = found->second;
        }
    }
    if (!session) {
        _storage.Read([&](TreeReader& reader) { session = reader.Session(hash); });
        if (!session) {
            return std::nullopt;
        }
        std::lock_guard lock(_cacheMutex);
        if (_cache.size() >= CACHE_LIMIT) {
            _cache.clear();
        }
        _cache.emplace(hash, *session);
    }
    if (session->expiresAt <= nowSeconds) {
        return std::nullopt;
    }
    return session;
}

}  // namespace frogjump::server
