#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <string>

#include "server/http/Connection.h"

namespace frogjump::server {

// A listening socket that accepts connections one after another until it is closed, each on a
// strand of its own. After a failed accept (out of file descriptors, say) it waits a moment
// before it tries again.
class Listener {
  public:
    using Accepted = std::function<void(TcpSocket)>;

    // Listens on `endpoint` now, on a strand of `io`.
    Listener(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint);

    // HOST:PORT that it listens on, an IPv6 host in brackets.
    std::string Address() const;
    // Hands each accepted socket to `accepted`, on the listener's strand.
    void Start(Accepted accepted);
    // Accepts no more, then runs `closed` on the listener's strand. Callable from any thread.
    void Close(std::function<void()> closed = [] {});

  private:
    void Accept();

    boost::asio::io_context& _io;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _retryTimer;
    Accepted _accepted;
};

}  // namespace frogjump::server
