#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/auth/KeySource.h"

namespace frogjump::server {

// An identity provider whose ID tokens are accepted when they are meant for `audience` (our
// client id at that provider), with the source of its signing keys.
struct TrustedIssuer {
    std::string issuer;
    std::string audience;
    std::shared_ptr<KeySource> keys;
    // The issuer its players' accounts are kept under: its name, unless that names this
    // server's own address, which may change (the development provider).
    std::string accountIssuer = issuer;
};

struct VerifiedIdentity {
    std::string issuer;  // the trusted issuer's accountIssuer
    // Whether the issuer is the first trusted one, whose subjects are the uids of the players
    // kept from before accounts were told apart by issuer.
    bool firstIssuer = false;
    std::string subject;
    std::string name;
    std::string picture;
    std::int64_t issuedAt = 0;  // seconds since the epoch
};

// Checks an ID token as OpenID Connect requires: RS256 whatever the header says, the
// signature against the key its `kid` names, `iss` exactly, `aud` holding our client id there,
// `exp` in the future and `iat` not in the future, both within a small leeway.
class IdTokenVerifier {
  public:
    // Throws std::invalid_argument when two of them have the same name or account issuer.
    explicit IdTokenVerifier(std::vector<TrustedIssuer> issuers);

    // Throws protocol::CallError (UNAUTHENTICATED) saying what is wrong with the token.
    VerifiedIdentity Verify(std::string_view token, std::int64_t nowSeconds) const;

  private:
    const TrustedIssuer& IssuerOf(const std::string& issuer) const;

    std::vector<TrustedIssuer> _issuers;
};

}  // namespace frogjump::server
