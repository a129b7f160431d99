#include "protocol/AvatarUrl.h"

#include <algorithm>
#include <cctype>

namespace frogjump::protocol {
namespace {

bool StartsWithoutCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

bool IsAvatarUrl(std::string_view url) {
    if (url.size() > MAX_AVATAR_URL_BYTES) {
        return false;
    }
    std::string_view rest;
    if (StartsWithoutCase(url, "https://")) {
        rest = url.substr(8);
    } else if (StartsWithoutCase(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    // A host must follow, and no byte that could end the address early or split a header.
    return !rest.empty() && rest[0] != '/' && std::none_of(url.begin(), url.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

}  // namespace frogjump::protocol
