#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/Api.h"
#include "server/http/HttpSession.h"
#include "server/http/WatchHub.h"

namespace frogjump::server {

// Accepts connections, over TLS when it has a context for it, and gives each a session; on Stop it
// accepts no more and lets the open sessions finish the request they are answering.
class HttpServer {
  public:
    // `acceptor` listens already, on a strand of `io`. `tls` is null for plain HTTP; else it
    // outlives the server.
    HttpServer(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor, Api& api,
               WatchHub& hub, boost::asio::ssl::context* tls);

    // A listening socket on a strand of `io`.
    static boost::asio::ip::tcp::acceptor Listen(boost::asio::io_context& io,
                                                 const boost::asio::ip::tcp::endpoint& endpoint);

    void Start();
    // Callable from any thread.
    void Stop();

  private:
    void Accept();
    void Forget(HttpSession* session);

    boost::asio::io_context& _io;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _retryTimer;
    Api& _api;
    WatchHub& _hub;
    boost::asio::ssl::context* _tls;
    std::mutex _sessionsMutex;
    std::unordered_map<HttpSession*, std::weak_ptr<HttpSession>> _sessions;
};

}  // namespace frogjump::server
