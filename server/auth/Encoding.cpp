/*
 * Encodes, decodes and hashes token text, with OpenSSL doing the work. Base64url is made by
 * translating to and from the standard alphabet that OpenSSL handles, and by dropping or restoring
 * the padding. Text that cannot be decoded gives nullopt, while a failing hash or random generator
 * throws.
 */
#include "server/auth/Encoding.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace frogjump::server {

std::string Base64UrlEncode(std::string_view bytes) {
    // Four characters for each started group of three bytes: 32 bytes need 44. EVP_EncodeBlock
    // also writes a closing zero byte after them, which lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()));
    text.resize(length);
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
    // A single character left over holds 6 bits, too few for a byte, so no encoder produces this
    // length.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string standard;
    for (char c : text) {
        // These belong to the standard alphabet, and would pass EVP_DecodeBlock if they were not
        // refused here.
        if (c == '+' || c == '/' || c == '=') {
            return std::nullopt;
        }
        standard += c == '-' ? '+' : c == '_' ? '/' : c;
    }
    // EVP_DecodeBlock wants whole groups of four. A text of 43 characters gets one "=", decodes to
    // 33 bytes and loses one again below, leaving 32.
    std::size_t padding = (4 - standard.size() % 4) % 4;
    standard.append(padding, '=');
    std::string bytes(standard.size() / 4 * 3, '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                 reinterpret_cast<const unsigned char*>(standard.data()),
                                 static_cast<int>(standard.size()));
    if (length < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

std::string Sha256Hex(std::string_view text) {
    // Fetched once, and one context per thread kept between digests: EVP_sha256() looks its
    // implementation up on every digest and EVP_Digest allocates a context for each, while a
    // session token is hashed on every call.
    static EVP_MD* const SHA256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // A digest context must not be used by two threads at once, hence one for each.
    // EVP_DigestInit_ex2 starts it afresh, so nothing of the last text remains, even after a
    // failure.
    static thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
        EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed fetch or allocation stays null in its static, so it is tested on each call.
    if (SHA256 == nullptr || context == nullptr ||
        !EVP_DigestInit_ex2(context.get(), SHA256, nullptr) ||
        !EVP_DigestUpdate(context.get(), text.data(), text.size()) ||
        !EVP_DigestFinal_ex(context.get(), digest, &length)) {
        throw std::runtime_error("SHA-256 failed");
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex(2 * length, '\0');
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xAF becomes "af".
        hex[2 * i] = HEX[digest[i] >> 4];
        hex[2 * i + 1] = HEX[digest[i] & 15];
    }
    return hex;
}

std::string RandomToken(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    // Must throw on failure: the buffer starts as zeros, and would otherwise become a token that
    // can be foretold.
    if (RAND_bytes(random.data(), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("the random generator failed");
    }
    return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(random.data()), bytes));
}

}  // namespace frogjump::server
