/*
 * Turns accepted sockets into running sessions and tracks the open ones so that a stop can reach
 * them. The map holds sessions weakly: their own pending operations keep them alive, and the
 * deleter given to each takes it out of the map and the connection count. A mutex guards the map,
 * as opening, ending and stopping may happen on different threads.
 */
#include "server/http/HttpServer.h"

#include "server/Metrics.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

}  // namespace

// `_settings` refers to `_output` and `_kept`, and each session to `_settings`, so the server has
// to outlive its sessions.
HttpServer::HttpServer(Listener& listener, Api& api, WatchHub& hub, asio::ssl::context* tls,
                       const StaticFiles* webFiles, const TrustedProxies& proxies,
                       const ServerLimits& limits)
    : _listener(listener),
      _tls(tls),
      _proxies(proxies),
      _seats(limits.connectionsPerClient),
      _output(limits.unsentBytes),
      _settings{api,
                hub,
                webFiles,
                proxies,
                _output,
                _kept,
                std::chrono::seconds(limits.firstRequestSeconds),
                std::chrono::seconds(limits.idleSeconds)} {}

void HttpServer::Start() {
    _listener.Start([this](TcpSocket socket) { Open(std::move(socket)); });
}

void HttpServer::Open(TcpSocket socket) {
    boost::system::error_code error;
    asio::ip::address peer = Unmapped(socket.remote_endpoint(error).address());
    if (error) {
        return;  // gone already
    }
    // Stays empty for a trusted proxy; for other peers an empty result from Take is a refusal.
    std::shared_ptr<void> seat;
    if (!_proxies.Trusts(peer)) {
        seat = _seats.Take(ClientKey(peer));
        if (!seat) {
            // Closed unread: the address holds all the connections it may.
            Metrics::Shared().CountRefusedConnection();
            return;
        }
    }
    socket.set_option(tcp::no_delay(true), error);
    Connection connection =
        _tls != nullptr ? Connection(std::move(socket), *_tls) : Connection(std::move(socket));
    // The seat travels with the connection, which a watch moves out of its session.
    connection.HoldSeat(std::move(seat));
    std::shared_ptr<HttpSession> session(new HttpSession(std::move(connection), peer, _settings),
                                         [this](HttpSession* ended) {
                                             // Before the delete: once freed, the address could be
                                             // given to a new session, whose entry would then
                                             // collide with this one.
                                             Forget(ended);
                                             delete ended;
                                         });
    {
        std::lock_guard lock(_sessionsMutex);
        _sessions.emplace(session.get(), session);
    }
    Metrics::Shared().CountConnection(1);
    session->Start();
}

void HttpServer::Forget(HttpSession* session) {
    Metrics::Shared().CountConnection(-1);
    std::lock_guard lock(_sessionsMutex);
    _sessions.erase(session);
}

void HttpServer::Stop() {
    _listener.Close([this] {
        std::vector<std::shared_ptr<HttpSession>> open;
        {
            std::lock_guard lock(_sessionsMutex);
            for (auto& [pointer, weak] : _sessions) {
                // Null when the last reference is gone but Forget has yet to get the mutex.
                if (auto session = weak.lock()) {
                    open.push_back(std::move(session));
                }
            }
        }
        // Outside the lock: dropping the last reference to a session takes it again.
        for (const auto& session : open) {
            session->Shutdown();
        }
    });
}

}  // namespace frogjump::server
