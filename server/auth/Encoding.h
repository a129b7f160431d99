#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace frogjump::server {

std::string Base64UrlEncode(std::string_view bytes);
// nullopt when text is not unpadded base64url.
std::optional<std::string> Base64UrlDecode(std::string_view text);

// Lower-case hex of the SHA-256 of text. Tokens are stored only as this hash.
std::string Sha256Hex(std::string_view text);

// `bytes` random bytes from the operating system's generator, base64url-encoded.
std::string RandomToken(std::size_t bytes);

}  // namespace frogjump::server
