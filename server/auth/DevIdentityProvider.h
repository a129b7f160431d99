#pragma once

#include <cstdint>
#include <string>

#include "protocol/Json.h"
#include "server/auth/IdTokenVerifier.h"
#include "server/auth/RsaKey.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// A development identity provider: accounts with refresh credentials, ID tokens signed with
// its own key, and that key published as a JSON Web Key Set. Refresh tokens are stored only
// as hashes.
class DevIdentityProvider {
  public:
    static constexpr std::int64_t ID_TOKEN_LIFETIME_SECONDS = 60 * 60;

    DevIdentityProvider(Storage& storage, RsaKey key, std::string issuer);

    // The write that makes an account: {"displayName", "photoUrl" (optional)} ->
    // {"userId", "refreshToken"}. Throws protocol::CallError for a malformed body.
    WriteFunction NewAccount(const protocol::Json& body);
    // {"refreshToken", "audience"} -> {"idToken"}. Throws protocol::CallError.
    protocol::Json IssueIdToken(const protocol::Json& body, std::int64_t nowSeconds);
    protocol::Json Jwks() const;

    // What its players' accounts are kept under, whatever address the server has.
    static constexpr std::string_view ACCOUNT_ISSUER = "development provider";

    // Trust in this provider's tokens when they are meant for `audience`.
    TrustedIssuer Trusted(std::string audience) const {
        return {_issuer, std::move(audience), std::make_shared<FixedKeys>(std::vector{_key}),
                std::string(ACCOUNT_ISSUER)};
    }

  private:
    Storage& _storage;
    RsaKey _key;
    std::string _issuer;
};

}  // namespace frogjump::server
