#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/Json.h"

namespace frogjump::server {

// An RSA key pair for RS256 (RSASSA-PKCS1-v1_5 with SHA-256).
class RsaKey {
  public:
    // Loads the private key from a PEM file, or makes a new 2048-bit key and writes it there,
    // readable by the owner only.
    static RsaKey LoadOrCreate(const std::filesystem::path& pemPath);
    // The public key of an RSA JSON Web Key ("n", "e", "kid"); it verifies but cannot sign.
    // Throws std::runtime_error for a malformed key.
    static RsaKey FromJwk(const protocol::Json& jwk);

    std::string Sign(std::string_view data) const;
    bool Verify(std::string_view data, std::string_view signature) const;

    // Our own keys' ids derive from the public key, so that the same key always has the same
    // id; a published key keeps the id its issuer gave it.
    const std::string& KeyId() const { return _keyId; }
    // The public half as a JSON Web Key.
    protocol::Json PublicJwk() const;

  private:
    explicit RsaKey(EVP_PKEY* key);
    RsaKey(EVP_PKEY* key, std::string keyId);

    std::shared_ptr<EVP_PKEY> _key;
    std::string _keyId;
};

}  // namespace frogjump::server
