#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace frogjump::protocol {

// An IP address in network byte order.
using Ipv4Address = std::array<unsigned char, 4>;
using Ipv6Address = std::array<unsigned char, 16>;
using IpAddress = std::variant<Ipv4Address, Ipv6Address>;

// 127.0.0.0/8 and ::1 (an IPv4 address inside IPv6, ::ffff:a.b.c.d, counts as itself).
bool IsLoopbackAddress(const IpAddress& address);

// Whether an address is off the public internet: this machine's (loopback, and 0.0.0.0/8 and
// ::, which reach it too), a private network's (10/8, 172.16/12, 192.168/16, fc00::/7 and the
// old fec0::/10), link-local (169.254/16, fe80::/10) or a multicast group (224/4, ff00::/8).
// An address that players hand each other must never send a client there.
bool IsInternalAddress(const IpAddress& address);

// The address a URL's host spells in the usual notation ("10.0.0.1"; "::1" without its
// brackets), or nothing when the host is a name.
std::optional<IpAddress> ParseIpAddress(std::string_view host);

}  // namespace frogjump::protocol
