/*
 * Holds an OpenSSL key together with an id, and signs and checks data with it. LoadOrCreate gives
 * a private key from a PEM file, with an id computed from its public half; FromJwk gives a public
 * key with the id named in the JSON. The helpers return raw EVP_PKEY pointers that the caller
 * owns, and the constructors put them into a shared_ptr, so copies of an RsaKey share one OpenSSL
 * key. Verify reports failure as false, while loading, parsing and signing throw
 * std::runtime_error.
 */
#include "server/auth/RsaKey.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "server/auth/Encoding.h"

namespace frogjump::server {
namespace {

constexpr unsigned KEY_BITS = 2048;

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The bytes are big-endian without leading zeros, as a JSON Web Key wants them: an exponent of
// 65537 gives 01 00 01, which PublicJwk encodes as "AQAB". OpenSSL allocates the number because
// the pointer starts as null, so it is freed here.
std::string BigNumberParam(EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    if (!EVP_PKEY_get_bn_param(key, name, &number)) {
        throw std::runtime_error("cannot read the RSA key");
    }
    std::string bytes(BN_num_bytes(number), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(number);
    return bytes;
}

// Null means that the file could not be opened, and LoadOrCreate then tries to make a key. A file
// that opens but holds no readable key throws instead, so it is not replaced.
EVP_PKEY* ReadKey(const std::filesystem::path& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return nullptr;
    }
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (key == nullptr) {
        throw std::runtime_error("cannot read the private key in " + path.string());
    }
    return key;
}

EVP_PKEY* CreateKey(const std::filesystem::path& path) {
    EVP_PKEY* key = EVP_RSA_gen(KEY_BITS);
    if (key == nullptr) {
        throw std::runtime_error("cannot make an RSA key");
    }
    // O_EXCL: never overwrite a key that another process has just written.
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "w");
    bool written = file != nullptr &&
                   PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // The flush moves the text from the stdio buffer to the system and fsync then waits for the
    // disk; in the other order fsync could miss buffered text.
    written = file != nullptr && std::fflush(file) == 0 && fsync(descriptor) == 0 && written;
    // After a successful fdopen, fclose closes the descriptor too, so close is needed only when
    // fdopen failed.
    if (file != nullptr) {
        std::fclose(file);
    } else if (descriptor >= 0) {
        close(descriptor);
    }
    if (!written) {
        EVP_PKEY_free(key);
        throw std::runtime_error("cannot write the private key to " + path.string());
    }
    return key;
}

using BigNumber = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

BigNumber BigNumberOf(const protocol::Json& jwk, const char* name) {
    auto found = jwk.find(name);
    auto bytes = found != jwk.end() && found->is_string()
                     ? Base64UrlDecode(found->get<std::string>())
                     : std::nullopt;
    // An empty value would read as the number zero, so it is refused along with missing,
    // non-string and undecodable ones.
    if (!bytes || bytes->empty()) {
        throw std::runtime_error(std::string("the key's \"") + name + "\" is not base64url");
    }
    return BigNumber(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes->data()),
                               static_cast<int>(bytes->size()), nullptr),
                     &BN_free);
}

EVP_PKEY* PublicKeyOf(const BIGNUM* modulus, const BIGNUM* exponent) {
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                            &OSSL_PARAM_BLD_free);
    // The builder keeps only pointers to the two numbers until OSSL_PARAM_BLD_to_param copies
    // them, so both must outlive that call.
    if (!builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, exponent)) {
        throw std::runtime_error("cannot build the RSA key");
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(builder.get()), &OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        throw std::runtime_error("the key is not a valid RSA public key");
    }
    return key;
}

}  // namespace

RsaKey::RsaKey(EVP_PKEY* key, std::string keyId)
    : _key(key, &EVP_PKEY_free), _keyId(std::move(keyId)) {}

RsaKey RsaKey::FromJwk(const protocol::Json& jwk) {
    auto keyId = jwk.find("kid");
    if (keyId == jwk.end() || !keyId->is_string() || keyId->get<std::string>().empty()) {
        throw std::runtime_error("the key has no \"kid\"");
    }
    BigNumber modulus = BigNumberOf(jwk, "n");
    BigNumber exponent = BigNumberOf(jwk, "e");
    return RsaKey(PublicKeyOf(modulus.get(), exponent.get()), keyId->get<std::string>());
}

// The id is the first 16 characters of the hash of the DER-encoded public key, so it does not
// depend on how the PEM file is written. i2d_PUBKEY allocates the buffer because der is null.
RsaKey::RsaKey(EVP_PKEY* key) : _key(key, &EVP_PKEY_free) {
    unsigned char* der = nullptr;
    int length = i2d_PUBKEY(key, &der);
    if (length <= 0) {
        throw std::runtime_error("cannot encode the public key");
    }
    std::string hash = Sha256Hex(std::string_view(reinterpret_cast<char*>(der), length));
    OPENSSL_free(der);
    _keyId = hash.substr(0, 16);
}

RsaKey RsaKey::LoadOrCreate(const std::filesystem::path& pemPath) {
    if (EVP_PKEY* key = ReadKey(pemPath)) {
        return RsaKey(key);
    }
    return RsaKey(CreateKey(pemPath));
}

std::string RsaKey::Sign(std::string_view data) const {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t length = 0;
    // The first EVP_DigestSign call has no buffer and only reports the largest signature size, 256
    // bytes for a 2048-bit key. The second call signs and sets the true length, to which the
    // string is then cut.
    if (!context ||
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, _key.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        throw std::runtime_error("cannot sign");
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        throw std::runtime_error("cannot sign");
    }
    signature.resize(length);
    return signature;
}

bool RsaKey::Verify(std::string_view data, std::string_view signature) const {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_PKEY_CTX* keyContext = nullptr;
    // OpenSSL may return a negative number on error, so each result is compared with 1 and not
    // just tested for non-zero. The key context belongs to the digest context and must not be
    // freed separately.
    return context &&
           EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha256(), nullptr, _key.get()) ==
               1 &&
           EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

// Only the modulus and the exponent are read, so no private number goes out even when the key can
// sign. The fixed members are ones that JwksKeySource::SigningKeys accepts, and FromJwk gets the
// same id back.
protocol::Json RsaKey::PublicJwk() const {
    return {{"kty", "RSA"},
            {"use", "sig"},
            {"alg", "RS256"},
            {"kid", _keyId},
            {"n", Base64UrlEncode(BigNumberParam(_key.get(), OSSL_PKEY_PARAM_RSA_N))},
            {"e", Base64UrlEncode(BigNumberParam(_key.get(), OSSL_PKEY_PARAM_RSA_E))}};
}

}  // namespace frogjump::server
