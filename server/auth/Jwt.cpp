/*
 * Signs the encoded header and payload joined by a dot and appends the signature, so a verifier
 * must check exactly the text before the last dot.
 */
#include "server/auth/Jwt.h"

#include "server/auth/Encoding.h"

namespace frogjump::server {

std::string EncodeJwt(const RsaKey& key, const protocol::Json& claims) {
    protocol::Json header = {{"alg", "RS256"}, {"typ", "JWT"}, {"kid", key.KeyId()}};
    std::string signingInput = Base64UrlEncode(protocol::DumpJson(header)) + "." +
                               Base64UrlEncode(protocol::DumpJson(claims));
    return signingInput + "." + Base64UrlEncode(key.Sign(signingInput));
}

}  // namespace frogjump::server
