#include "protocol/InternalAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>

namespace frogjump::protocol {
namespace {

// The IPv4 address inside an IPv4-mapped IPv6 one (::ffff:a.b.c.d), which connects to it.
std::optional<Ipv4Address> MappedIpv4(const Ipv6Address& address) {
    constexpr std::array<unsigned char, 12> MAPPED_PREFIX{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (!std::equal(MAPPED_PREFIX.begin(), MAPPED_PREFIX.end(), address.begin())) {
        return std::nullopt;
    }
    return Ipv4Address{address[12], address[13], address[14], address[15]};
}

bool IsInternalIpv4(const Ipv4Address& a) {
    // Masking with 0xF0 keeps the high four bits: 172.16 to 172.31 all give 16, while 32 & 0xF0
    // gives 32 and falls outside.
    return a[0] == 0 || a[0] == 10 || a[0] == 127 || (a[0] == 169 && a[1] == 254) ||
           (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168) ||
           (a[0] & 0xF0) == 224;
}

bool IsInternalIpv6(const Ipv6Address& a) {
    bool zeroUpToLast = std::all_of(a.begin(), a.end() - 1, [](unsigned char b) { return b == 0; });
    return (zeroUpToLast && a[15] <= 1) ||             // :: and ::1
           (a[0] & 0xFE) == 0xFC ||                    // fc00::/7
           (a[0] == 0xFE && (a[1] & 0x80) == 0x80) ||  // fe80::/10 and fec0::/10
           a[0] == 0xFF;                               // ff00::/8
}

}  // namespace

bool IsLoopbackAddress(const IpAddress& address) {
    if (const auto* v4 = std::get_if<Ipv4Address>(&address)) {
        return (*v4)[0] == 127;
    }
    const auto& v6 = std::get<Ipv6Address>(address);
    if (std::optional<Ipv4Address> mapped = MappedIpv4(v6)) {
        // Recurses once at most, since the unwrapped value is the IPv4 alternative.
        return IsLoopbackAddress(*mapped);
    }
    return std::all_of(v6.begin(), v6.end() - 1, [](unsigned char b) { return b == 0; }) &&
           v6[15] == 1;
}

bool IsInternalAddress(const IpAddress& address) {
    if (const auto* v4 = std::get_if<Ipv4Address>(&address)) {
        return IsInternalIpv4(*v4);
    }
    const auto& v6 = std::get<Ipv6Address>(address);
    if (std::optional<Ipv4Address> mapped = MappedIpv4(v6)) {
        return IsInternalIpv4(*mapped);
    }
    return IsInternalIpv6(v6);
}

std::optional<IpAddress> ParseIpAddress(std::string_view host) {
    // inet_pton needs a terminated string, which a string_view does not promise.
    std::string text(host);
    Ipv4Address v4{};
    if (inet_pton(AF_INET, text.c_str(), v4.data()) == 1) {
        return v4;
    }
    Ipv6Address v6{};
    if (inet_pton(AF_INET6, text.c_str(), v6.data()) == 1) {
        return v6;
    }
    return std::nullopt;
}

}  // namespace frogjump::protocol
