#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

namespace frogjump::server {

// Answers GET /metrics with the server's metrics in the Prometheus text format, on a listening
// socket of its own (an operator's address, apart from the players'), one request per
// connection. Anything else gets 404.
class MetricsServer {
  public:
    // `acceptor` listens already, on a strand of `io`.
    MetricsServer(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor);

    void Start();
    // Accepts no more. Callable from any thread.
    void Stop();

  private:
    void Accept();

    boost::asio::io_context& _io;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _retryTimer;
};

}  // namespace frogjump::server
