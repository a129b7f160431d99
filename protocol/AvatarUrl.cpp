#include "protocol/AvatarUrl.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "protocol/InternalAddress.h"

namespace frogjump::protocol {
namespace {

bool StartsWithoutCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// The host of an address's authority ("user@host:port"), lower case, without a final dot and
// without the brackets of an IPv6 address; `bracketed` says whether it had them.
std::string HostOf(std::string_view afterScheme, bool& bracketed) {
    std::string_view authority = afterScheme.substr(0, afterScheme.find_first_of("/?#\\"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    bracketed = authority.starts_with('[');
    if (bracketed) {
        std::size_t close = authority.find(']');
        host =
            close == std::string_view::npos ? std::string_view{} : authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.ends_with('.')) {
        lower.pop_back();
    }
    return lower;
}

// Browsers and curl read a host whose last label is a number ("2130706433", "0x7f.1",
// "127.1", "0177.0.0.1") as an IPv4 address; only the plain dotted form can be checked here.
bool LooksNumeric(std::string_view host) {
    std::string_view last = host.substr(host.rfind('.') + 1);
    return !last.empty() && (std::all_of(last.begin(), last.end(),
                                         [](unsigned char c) { return std::isdigit(c); }) ||
                             last.starts_with("0x"));
}

bool IsPlainDottedQuad(std::string_view host) {
    int parts = 0;
    for (std::size_t start = 0; start <= host.size(); ++parts) {
        std::size_t end = std::min(host.find('.', start), host.size());
        std::string_view part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
            !std::all_of(part.begin(), part.end(),
                         [](unsigned char c) { return std::isdigit(c); }) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        start = end + 1;
    }
    return parts == 4;
}

bool IsPublicHost(std::string_view afterScheme) {
    bool bracketed = false;
    std::string host = HostOf(afterScheme, bracketed);
    if (host.empty() || host == "localhost" || host.ends_with(".localhost")) {
        return false;
    }
    std::optional<IpAddress> address = ParseIpAddress(host);
    if (bracketed) {
        return address && std::holds_alternative<Ipv6Address>(*address) &&
               !IsInternalAddress(*address);
    }
    if (LooksNumeric(host)) {
        return IsPlainDottedQuad(host) && address && !IsInternalAddress(*address);
    }
    return true;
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
    }) && IsPublicHost(rest);
}

}  // namespace frogjump::protocol
