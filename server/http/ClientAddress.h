#pragma once

#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace frogjump::server {

// A block of addresses, as 10.0.0.0/8 or 2001:db8::/32; a plain address is a block of one.
struct AddressBlock {
    boost::asio::ip::address network;
    unsigned prefixBits = 0;

    bool Contains(const boost::asio::ip::address& address) const;
};

// An address as text, IPv4-mapped IPv6 as its IPv4 address; nothing when it is none.
std::optional<boost::asio::ip::address> ParseAddress(std::string_view text);

// Fails with std::invalid_argument, saying why, for anything but ADDRESS or ADDRESS/BITS.
AddressBlock ParseAddressBlock(std::string_view text);

// An IPv4 address that arrived as IPv4-mapped IPv6 is the IPv4 address it maps.
boost::asio::ip::address Unmapped(const boost::asio::ip::address& address);

// The name the per-client limits count an address under. One IPv6 subscriber is handed a whole
// /64, so its addresses count as one.
std::string ClientKey(const boost::asio::ip::address& address);

}  // namespace frogjump::server
