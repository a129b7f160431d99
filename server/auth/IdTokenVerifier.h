#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/auth/RsaKey.h"

namespace frogjump::server {

// An identity provider whose ID tokens are accepted, with its signing keys.
struct TrustedIssuer {
    std::string issuer;
    std::vector<RsaKey> keys;
};

struct VerifiedIdentity {
    std::string subject;
    std::string name;
    std::string picture;
    std::int64_t issuedAt = 0;  // seconds since the epoch
};

// Checks an ID token as OpenID Connect requires: RS256 whatever the header says, the
// signature against the key its `kid` names, `iss` exactly, `aud` holding our client id,
// `exp` in the future and `iat` not in the future, both within a small leeway.
class IdTokenVerifier {
  public:
    IdTokenVerifier(std::vector<TrustedIssuer> issuers, std::string audience);

    // Throws protocol::CallError (UNAUTHENTICATED) saying what is wrong with the token.
    VerifiedIdentity Verify(std::string_view token, std::int64_t nowSeconds) const;

  private:
    const RsaKey& KeyFor(const std::string& issuer, const std::string& keyId) const;

    std::vector<TrustedIssuer> _issuers;
    std::string _audience;
};

}  // namespace frogjump::server
