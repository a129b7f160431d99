/*
 * Parses addresses and blocks, tests whether a block holds an address, and makes the key a client
 * is counted under. Unmapped is the step they share: it runs on parsed and on incoming addresses
 * alike, so a client gets the same match and the same key whether its IPv4 address came plain or
 * mapped into IPv6.
 */
#include "server/http/ClientAddress.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace frogjump::server {

namespace {

namespace asio = boost::asio;
using IpAddress = asio::ip::address;

}  // namespace

std::optional<IpAddress> ParseAddress(std::string_view text) {
    boost::system::error_code error;
    IpAddress parsed = asio::ip::make_address(std::string(text), error);
    return error ? std::nullopt : std::optional(Unmapped(parsed));
}

bool AddressBlock::Contains(const IpAddress& candidate) const {
    IpAddress unmapped = Unmapped(candidate);
    // Only the candidate is unmapped here; `network` must be already, as ParseAddressBlock leaves
    // it.
    if (unmapped.is_v4() != network.is_v4()) {
        return false;
    }
    // IPv4 compared as its IPv4-mapped IPv6 form, whose last 32 bits it is.
    auto bytes = [](const IpAddress& a) {
        return a.is_v4() ? asio::ip::make_address_v6(asio::ip::v4_mapped, a.to_v4()).to_bytes()
                         : a.to_v6().to_bytes();
    };
    auto mine = bytes(network);
    auto theirs = bytes(unmapped);
    unsigned bits = prefixBits + (network.is_v4() ? 96 : 0);
    for (unsigned bit = 0; bit < bits; ++bit) {
        unsigned mask = 0x80u >> (bit % 8);
        if ((mine[bit / 8] & mask) != (theirs[bit / 8] & mask)) {
            return false;
        }
    }
    return true;
}

AddressBlock ParseAddressBlock(std::string_view text) {
    std::size_t slash = text.find('/');
    auto network = ParseAddress(text.substr(0, slash));
    if (!network) {
        throw std::invalid_argument(fmt::format("\"{}\" is not an address or ADDRESS/BITS", text));
    }
    // A mapped network is IPv4 by now, so its prefix counts IPv4 bits: 8, not 104.
    unsigned most = network->is_v4() ? 32 : 128;
    unsigned bits = most;
    if (slash != std::string_view::npos) {
        std::string_view digits = text.substr(slash + 1);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            bits > most) {
            throw std::invalid_argument(
                fmt::format("\"{}\": the prefix must be 0 to {} bits", text, most));
        }
    }
    return {*network, bits};
}

IpAddress Unmapped(const IpAddress& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    }
    return a;
}

std::string ClientKey(const IpAddress& a) {
    IpAddress unmapped = Unmapped(a);
    if (unmapped.is_v4()) {
        return unmapped.to_string();
    }
    auto bytes = unmapped.to_v6().to_bytes();
    // Keeps the first 64 bits: 2001:db8::1 becomes 2001:db8::/64.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace frogjump::server
