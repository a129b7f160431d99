/*
 * Finds the address a request came from when proxies stand in between. Starting at the socket's
 * peer, it steps back through the hops named in the request's headers for as long as the address
 * reached is a trusted proxy. The header readers return views into the request, so they are valid
 * only while it lives unchanged.
 */
#include "server/http/TrustedProxies.h"

#include <algorithm>
#include <optional>

#include "server/http/FieldValues.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
using asio::ip::address;

constexpr const char* X_FORWARDED_FOR = "X-Forwarded-For";

// One entry of a forwarding field: 192.0.2.1, 192.0.2.1:4711, [2001:db8::1]:4711 or
// 2001:db8::1, quoted or not.
std::optional<address> ForwardedAddress(std::string_view entry) {
    entry = WithoutBlanks(entry);
    // The size check keeps a lone quote from being taken for both the opening and the closing one.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
        entry = entry.substr(1, entry.size() - 2);
    }
    if (entry.starts_with('[')) {
        std::size_t close = entry.find(']');
        // Takes what is between the brackets; a port after them is ignored.
        return close == std::string_view::npos ? std::nullopt
                                               : ParseAddress(entry.substr(1, close - 1));
    }
    std::size_t colon = entry.find(':');
    // Exactly one colon means a port follows; two or more mean a bare IPv6 address, which is left
    // whole.
    if (colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos) {
        entry = entry.substr(0, colon);  // an IPv4 address with its port
    }
    return ParseAddress(entry);
}

// The comma-separated entries of every `field` line of the request, in their order.
std::vector<std::string_view> EntriesOf(const HttpRequest& request, const char* field) {
    std::vector<std::string_view> entries;
    auto [begin, end] = request.equal_range(field);
    for (auto line = begin; line != end; ++line) {
        std::string_view text = Std(line->value());
        // Empty entries are kept, so "a,,b" gives three and each hop keeps its place.
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t comma = std::min(text.find(',', start), text.size());
            entries.push_back(text.substr(start, comma - start));
            start = comma + 1;
        }
    }
    return entries;
}

// The for= part of each element of a Forwarded field: for=192.0.2.60;proto=https.
std::vector<std::string_view> ForwardedFor(const HttpRequest& request) {
    std::vector<std::string_view> entries;
    for (std::string_view element : EntriesOf(request, "Forwarded")) {
        std::string_view found;  // an element without for= names no address
        for (std::size_t start = 0; start <= element.size();) {
            std::size_t semicolon = std::min(element.find(';', start), element.size());
            std::string_view pair = WithoutBlanks(element.substr(start, semicolon - start));
            // An empty for= does not count. In "proto=https;for=X" the second pair gives X; of
            // several for= pairs the last one wins.
            if (pair.size() > 4 && (pair.starts_with("for=") || pair.starts_with("For=") ||
                                    pair.starts_with("FOR="))) {
                found = pair.substr(4);
            }
            start = semicolon + 1;
        }
        // Added even when empty, so that a hop without an address is not silently stepped over.
        entries.push_back(found);
    }
    return entries;
}

}  // namespace

bool TrustedProxies::Trusts(const address& peer) const {
    // With no blocks configured this is false for every peer.
    return std::any_of(_blocks.begin(), _blocks.end(),
                       [&](const AddressBlock& block) { return block.Contains(peer); });
}

address TrustedProxies::ClientOf(const address& peer, const HttpRequest& request) const {
    address client = Unmapped(peer);
    // Anyone can send these headers, so they are not read unless the peer is trusted.
    if (!Trusts(client)) {
        return client;
    }
    // Forwarded is read only when X-Forwarded-For is absent; the two are not merged.
    std::vector<std::string_view> hops = request.count(X_FORWARDED_FOR) > 0
                                             ? EntriesOf(request, X_FORWARDED_FOR)
                                             : ForwardedFor(request);
    // Proxies append, so the nearest hop is last. With trusted peer P and "A, B, Q", where only Q
    // is trusted too, the walk goes P, Q, B and stops; A is just what B claimed.
    for (auto hop = hops.rbegin(); hop != hops.rend() && Trusts(client); ++hop) {
        auto named = ForwardedAddress(*hop);
        if (!named) {
            // An unreadable entry ends the walk at the last address known, which is a trusted
            // proxy's.
            break;
        }
        client = *named;
    }
    return client;
}

}  // namespace frogjump::server
