/*
 * Makes accounts and exchanges their refresh tokens for signed ID tokens. NewAccount only checks
 * the body and prepares a write; the account exists once the caller has run that write against the
 * storage. IssueIdToken hashes the token it is given, looks the account up by that hash and signs
 * the claims with `_key`, whose public half Jwks publishes for checking the signature.
 */
#include "server/auth/DevIdentityProvider.h"

#include <fmt/format.h>

#include "protocol/AvatarUrl.h"
#include "protocol/CallError.h"
#include "server/auth/DisplayName.h"
#include "server/auth/Encoding.h"
#include "server/auth/Jwt.h"

namespace frogjump::server {
namespace {

using protocol::Json;
using protocol::Status;

// 15 bytes fill exactly 20 base64url characters.
constexpr std::size_t USER_ID_BYTES = 15;
constexpr std::size_t REFRESH_TOKEN_BYTES = 32;

// A body that is not an object, a missing member, a wrong type and an empty string all end in the
// same error.
std::string RequiredString(const Json& body, const char* name) {
    auto found = body.is_object() ? body.find(name) : body.end();
    if (!body.is_object() || found == body.end() || !found->is_string() ||
        found->get<std::string>().empty()) {
        throw protocol::CallError(Status::InvalidArgument,
                                  std::string("\"") + name + "\" must be a non-empty string");
    }
    return found->get<std::string>();
}

}  // namespace

DevIdentityProvider::DevIdentityProvider(Storage& storage, RsaKey key, std::string issuer)
    : _storage(storage), _key(std::move(key)), _issuer(std::move(issuer)) {}

WriteFunction DevIdentityProvider::NewAccount(const Json& body) {
    IdpAccount account{RandomToken(USER_ID_BYTES),
                       CleanDisplayName(RequiredString(body, "displayName")), ""};
    // A name can pass RequiredString and still be empty once cleaned, for example one made up of
    // zero-width spaces.
    if (account.displayName.empty()) {
        throw protocol::CallError(Status::InvalidArgument,
                                  "\"displayName\" must hold a character that can be shown");
    }
    // RequiredString has already refused a body that is not an object. A missing or empty
    // "photoUrl" leaves the account without a photo, while null is refused because it is not a
    // string.
    if (auto photo = body.find("photoUrl"); photo != body.end()) {
        if (!photo->is_string() || (!photo->get<std::string>().empty() &&
                                    !protocol::IsAvatarUrl(photo->get<std::string>()))) {
            throw protocol::CallError(
                Status::InvalidArgument,
                fmt::format("\"photoUrl\" must be an http or https address of at most {} bytes "
                            "outside this machine and its network",
                            protocol::MAX_AVATAR_URL_BYTES));
        }
        account.photoUrl = photo->get<std::string>();
    }
    std::string refreshToken = RandomToken(REFRESH_TOKEN_BYTES);
    Json answer = {{"userId", account.userId}, {"refreshToken", refreshToken}};
    // Id and token are drawn before the write and captured by value, so running the function again
    // would store the same account and give the same answer. The writer is handed the hash, not
    // the token.
    return [account, hash = Sha256Hex(refreshToken), answer](TreeWriter& writer) {
        writer.PutIdpAccount(account, hash);
        return answer;
    };
}

Json DevIdentityProvider::IssueIdToken(const Json& body, std::int64_t nowSeconds) {
    std::string hash = Sha256Hex(RequiredString(body, "refreshToken"));
    std::string audience = RequiredString(body, "audience");
    std::optional<IdpAccount> account;
    _storage.Read([&](TreeReader& reader) { account = reader.IdpAccountByRefreshHash(hash); });
    if (!account) {
        throw protocol::CallError(Status::Unauthenticated,
                                  "the refresh token is unknown or revoked");
    }
    // Times are in seconds: a token issued at 1000 expires at 4600.
    Json claims = {{"iss", _issuer},
                   {"sub", account->userId},
                   {"aud", audience},
                   {"iat", nowSeconds},
                   {"exp", nowSeconds + ID_TOKEN_LIFETIME_SECONDS},
                   {"name", account->displayName},
                   {"picture", account->photoUrl}};
    return {{"idToken", EncodeJwt(_key, claims)}};
}

Json DevIdentityProvider::Jwks() const {
    return {{"keys", Json::array({_key.PublicJwk()})}};
}

}  // namespace frogjump::server
