#pragma once

#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/Api.h"
#include "server/ServerLimits.h"
#include "server/http/ClientSeats.h"
#include "server/http/HttpSession.h"
#include "server/http/Listener.h"
#include "server/http/OutputBudget.h"
#include "server/http/TrustedProxies.h"
#include "server/http/WatchHub.h"

namespace frogjump::server {

// Accepts connections, over TLS when it has a context for it, and gives each a session; on Stop it
// accepts no more and lets the open sessions finish the request they are answering. A client
// address holds a bounded number of connections (a trusted proxy, which speaks for many, is
// not bounded so), and the answers all sessions leave unread share one budget.
class HttpServer {
  public:
    // `tls` is null for plain HTTP, `webFiles` when no browser build is served; they, `proxies`
    // and `listener` outlive the server.
    HttpServer(Listener& listener, Api& api, WatchHub& hub, boost::asio::ssl::context* tls,
               const StaticFiles* webFiles, const TrustedProxies& proxies,
               const ServerLimits& limits);

    void Start();
    // Callable from any thread.
    void Stop();

  private:
    void Open(TcpSocket socket);
    void Forget(HttpSession* session);

    Listener& _listener;
    boost::asio::ssl::context* _tls;
    const TrustedProxies& _proxies;
    ClientSeats _seats;
    OutputBudget _output;
    KeptAnswers _kept;
    SessionSettings _settings;
    std::mutex _sessionsMutex;
    std::unordered_map<HttpSession*, std::weak_ptr<HttpSession>> _sessions;
};

}  // namespace frogjump::server
