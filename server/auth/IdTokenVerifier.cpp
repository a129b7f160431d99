/*
 * Checks an ID token in two stages around a key look-up that may end on another thread. Verify has
 * Parsed split the token, insist on RS256 and pick the trusted issuer by a still unproven `iss`;
 * that issuer's key source then finds the key, and Checked tests the signature, the audience and
 * the times before it builds a VerifiedIdentity. Helpers refuse by throwing, and Verify turns the
 * CallError into a call of `done`. The issuers are only read once the constructor has ended, so
 * concurrent calls of Verify share no changing state here.
 */
#include "server/auth/IdTokenVerifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "protocol/CallError.h"
#include "server/auth/Encoding.h"

namespace frogjump::server {
namespace {

using protocol::Json;

// Clocks of the provider and of this server may differ a little.
constexpr std::int64_t LEEWAY_SECONDS = 60;

// Being [[noreturn]], it lets IssuerOf end without a return value and the callers go on as if
// their condition held.
[[noreturn]] void Refuse(const std::string& message) {
    throw protocol::CallError(protocol::Status::Unauthenticated, message);
}

// Bad base64url, bad JSON and JSON that is no object, such as `[]`, get the same refusal, so
// callers can look members up by name in what comes back.
Json DecodedPart(std::string_view part, std::string_view what) {
    auto bytes = Base64UrlDecode(part);
    auto json = bytes ? protocol::ParseJson(*bytes) : std::nullopt;
    if (!json || !json->is_object()) {
        Refuse(fmt::format("the ID token's {} is not a base64url JSON object", what));
    }
    return *json;
}

// A claim that is missing or not a string reads as "", so a caller that needs it must test for
// that: Parsed does for `alg`, Checked for `sub`, while an empty name or picture passes.
std::string StringClaim(const Json& claims, const char* name) {
    auto found = claims.find(name);
    return found != claims.end() && found->is_string() ? found->get<std::string>() : "";
}

std::int64_t TimeClaim(const Json& claims, const char* name) {
    auto found = claims.find(name);
    auto seconds = found != claims.end() ? protocol::AsInt64(*found) : std::nullopt;
    if (!seconds) {
        Refuse(fmt::format("the ID token has no whole-number \"{}\" claim", name));
    }
    return *seconds;
}

bool AudienceHolds(const Json& claims, const std::string& audience) {
    auto found = claims.find("aud");
    if (found == claims.end()) {
        return false;
    }
    if (found->is_string()) {
        return *found == audience;
    }
    // Elements that are not strings simply compare unequal; one match among several audiences is
    // enough.
    return found->is_array() && std::find(found->begin(), found->end(), audience) != found->end();
}

}  // namespace

IdTokenVerifier::IdTokenVerifier(std::vector<TrustedIssuer> issuers)
    : _issuers(std::move(issuers)) {
    // Compares each issuer with those before it, so each pair once. With a repeated name IssuerOf
    // would never reach the second entry; with a repeated accountIssuer, equal subjects of two
    // providers would share an account.
    for (auto trusted = _issuers.begin(); trusted != _issuers.end(); ++trusted) {
        for (auto other = _issuers.begin(); other != trusted; ++other) {
            if (other->issuer == trusted->issuer ||
                other->accountIssuer == trusted->accountIssuer) {
                throw std::invalid_argument(
                    fmt::format("the issuer {} is trusted twice", trusted->issuer));
            }
        }
    }
}

const TrustedIssuer& IdTokenVerifier::IssuerOf(const std::string& issuer) const {
    for (const TrustedIssuer& trusted : _issuers) {
        // The whole text must match: a trailing slash or another case makes a different issuer.
        if (trusted.issuer == issuer) {
            return trusted;
        }
    }
    Refuse(fmt::format("the ID token's issuer \"{}\" is not trusted", issuer));
}

// What the check of the signature and the claims needs, copied: it may run on a key source's
// thread, when the keys have been fetched.
struct IdTokenVerifier::Unverified {
    // Kept in its encoded form because the signature covers those characters, not the JSON decoded
    // from them.
    std::string token;
    std::size_t signedLength = 0;  // of the header and the payload
    Json claims;
    // Empty when the header has no `kid`; the look-up then runs with the empty id.
    std::string keyId;
    TrustedIssuer trusted;
    bool firstIssuer = false;
};

void IdTokenVerifier::Verify(std::string token, std::int64_t nowSeconds, Verified done) const {
    std::shared_ptr<Unverified> unverified;
    try {
        unverified = std::make_shared<Unverified>(Parsed(std::move(token)));
    } catch (const protocol::CallError& refusal) {
        done(refusal);
        return;
    }
    // The look-up holds the token, not its key source: a source keeps its waiting look-ups.
    std::shared_ptr<KeySource> keys = std::move(unverified->trusted.keys);
    // The callback shares ownership of `unverified`, which must outlive this call when keys are
    // fetched. `nowSeconds` is captured too, so the token is judged by the time Verify was called,
    // however long the fetch takes.
    keys->Find(
        unverified->keyId, [unverified, nowSeconds, done = std::move(done)](KeyLookup lookup) {
            // Keys that cannot be had are passed on as they are; a key that does not exist arrives
            // as nullopt, and Checked refuses the token for it.
            if (auto* unavailable = std::get_if<protocol::CallError>(&lookup)) {
                done(*unavailable);
                return;
            }
            try {
                done(Checked(*unverified, std::get<std::optional<RsaKey>>(lookup), nowSeconds));
            } catch (const protocol::CallError& refusal) {
                done(refusal);
            }
        });
}

IdTokenVerifier::Unverified IdTokenVerifier::Parsed(std::string token) const {
    auto firstDot = token.find('.');
    // For "aa.bb.cc" the dots are at 2 and 5: the payload is the 2 characters from 3, and the
    // first 5 characters are what was signed. A third dot is refused below.
    auto secondDot = token.find('.', firstDot == std::string::npos ? 0 : firstDot + 1);
    if (firstDot == std::string::npos || secondDot == std::string::npos ||
        token.find('.', secondDot + 1) != std::string::npos) {
        Refuse("the ID token is not a JWT of three parts");
    }
    std::string_view text = token;
    Json header = DecodedPart(text.substr(0, firstDot), "header");
    std::string algorithm = StringClaim(header, "alg");
    if (algorithm == "none" || algorithm.empty()) {
        Refuse("the ID token is unsigned (alg none); only RS256 is accepted");
    }
    if (algorithm != "RS256") {
        Refuse(fmt::format("the ID token's algorithm {} is refused; only RS256 is accepted",
                           algorithm));
    }
    Json claims = DecodedPart(text.substr(firstDot + 1, secondDot - firstDot - 1), "payload");
    const TrustedIssuer& trusted = IssuerOf(StringClaim(claims, "iss"));
    // `text` views `token`, so it must not be used once the token is moved here; the header and
    // claims own their strings. The address comparison works because IssuerOf returns a reference
    // into _issuers, not a copy.
    return {std::move(token),           secondDot, std::move(claims),
            StringClaim(header, "kid"), trusted,   &trusted == &_issuers.front()};
}

VerifiedIdentity IdTokenVerifier::Checked(const Unverified& unverified,
                                          const std::optional<RsaKey>& key,
                                          std::int64_t nowSeconds) {
    if (!key) {
        Refuse(fmt::format("the ID token's key id \"{}\" is not a key of its issuer",
                           unverified.keyId));
    }
    std::string_view token = unverified.token;
    auto signature = Base64UrlDecode(token.substr(unverified.signedLength + 1));
    // Comes before the claims are tested, so a forged token learns nothing about audience or
    // times.
    if (!signature || !key->Verify(token.substr(0, unverified.signedLength), *signature)) {
        Refuse("the ID token's signature is invalid");
    }
    const Json& claims = unverified.claims;
    const TrustedIssuer& trusted = unverified.trusted;
    if (!AudienceHolds(claims, trusted.audience)) {
        Refuse(fmt::format("the ID token is not meant for this client ({})", trusted.audience));
    }
    // The leeway goes on our own clock, not on the claims: a claim near either end of 64 bits
    // would overflow.
    if (TimeClaim(claims, "exp") <= nowSeconds - LEEWAY_SECONDS) {
        Refuse("the ID token has expired");
    }
    std::int64_t issuedAt = TimeClaim(claims, "iat");
    if (issuedAt > nowSeconds + LEEWAY_SECONDS) {
        Refuse("the ID token is issued in the future");
    }
    VerifiedIdentity identity{trusted.accountIssuer,          unverified.firstIssuer,
                              StringClaim(claims, "sub"),     StringClaim(claims, "name"),
                              StringClaim(claims, "picture"), issuedAt};
    // Accounts are looked up by issuer and subject, so an empty subject would put different people
    // into one account.
    if (identity.subject.empty()) {
        Refuse("the ID token names no subject");
    }
    return identity;
}

}  // namespace frogjump::server
