#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/CallError.h"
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

    using Verified = std::function<void(std::variant<VerifiedIdentity, protocol::CallError>)>;

    // Calls `done` exactly once with the token's identity, or with a protocol::CallError
    // (UNAUTHENTICATED) saying what is wrong with it; at once, or from another thread when the
    // issuer's keys must be fetched first.
    void Verify(std::string token, std::int64_t nowSeconds, Verified done) const;

  private:
    struct Unverified;

    const TrustedIssuer& IssuerOf(const std::string& issuer) const;
    // The token's parts and its trusted issuer, before its signature is checked. Throws
    // protocol::CallError.
    Unverified Parsed(std::string token) const;
    // Throws protocol::CallError.
    static VerifiedIdentity Checked(const Unverified& token, const std::optional<RsaKey>& key,
                                    std::int64_t nowSeconds);

    std::vector<TrustedIssuer> _issuers;
};

}  // namespace frogjump::server
