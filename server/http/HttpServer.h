#pragma once

#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/Api.h"
#include "server/http/HttpSession.h"
#include "server/http/Listener.h"
#include "server/http/WatchHub.h"

namespace frogjump::server {

// Accepts connections, over TLS when it has a context for it, and gives each a session; on Stop it
// accepts no more and lets the open sessions finish the request they are answering.
class HttpServer {
  public:
    // `tls` is null for plain HTTP, `webFiles` when no browser build is served; they and
    // `listener` outlive the server. A connection idle for `idleTimeout` is closed.
    HttpServer(Listener& listener, Api& api, WatchHub& hub, boost::asio::ssl::context* tls,
               const StaticFiles* webFiles, std::chrono::steady_clock::duration idleTimeout);

    void Start();
    // Callable from any thread.
    void Stop();

  private:
    void Open(TcpSocket socket);
    void Forget(HttpSession* session);

    Listener& _listener;
    Api& _api;
    WatchHub& _hub;
    boost::asio::ssl::context* _tls;
    const StaticFiles* _webFiles;
    std::chrono::steady_clock::duration _idleTimeout;
    std::mutex _sessionsMutex;
    std::unordered_map<HttpSession*, std::weak_ptr<HttpSession>> _sessions;
};

}  // namespace frogjump::server
