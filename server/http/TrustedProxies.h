#pragma once

#include <boost/asio/ip/address.hpp>
#include <vector>

#include "server/Api.h"
#include "server/http/ClientAddress.h"

namespace frogjump::server {

// The reverse proxies in front of the server. A request that comes through one of them names its
// client in X-Forwarded-For (or, without it, Forwarded); anyone else could write anything there,
// so from any other peer those fields are ignored.
class TrustedProxies {
  public:
    TrustedProxies() = default;
    explicit TrustedProxies(std::vector<AddressBlock> blocks) : _blocks(std::move(blocks)) {}

    bool Trusts(const boost::asio::ip::address& peer) const;
    // The client that sent `request` to `peer`. The proxies append the address they were
    // reached from, so the list is read from its right end: the first address that is not
    // one of our proxies is the client. An entry that is no address ends the reading there, at
    // the last proxy, as a client cannot be told from it.
    boost::asio::ip::address ClientOf(const boost::asio::ip::address& peer,
                                      const HttpRequest& request) const;

  private:
    std::vector<AddressBlock> _blocks;
};

}  // namespace frogjump::server
