/*
 * Turns each accepted socket into a session and tracks the open ones without owning them. Open
 * registers a session under its raw pointer, and the session's deleter calls Forget to take it out
 * again. Stop closes the listener, then asks the sessions still alive to shut down. The mutex
 * guards the map, which these paths share.
 */
#include "server/http/HttpServer.h"

#include <fmt/format.h>

#include <algorithm>

#include "server/Metrics.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// The address the per-client limits count under. One IPv6 subscriber is handed a whole /64,
// so its addresses count as one.
std::string ClientOf(const TcpSocket& socket) {
    boost::system::error_code error;
    asio::ip::address address = socket.remote_endpoint(error).address();
    // Without a peer address, for instance when the client has already gone, such connections
    // count together under one name.
    if (error) {
        return "?";
    }
    // Tested before plain IPv6: mapped addresses have the same first eight bytes, so the /64 rule
    // would count all IPv4 clients as one.
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    }
    if (address.is_v6()) {
        auto bytes = address.to_v6().to_bytes();
        // Keeps the first 8 of the 16 bytes, the /64 prefix.
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return asio::ip::address_v6(bytes).to_string() + "/64";
    }
    return address.to_string();
}

}  // namespace

HttpServer::HttpServer(Listener& listener, Api& api, WatchHub& hub, asio::ssl::context* tls,
                       const StaticFiles* webFiles, std::chrono::steady_clock::duration idleTimeout)
    : _listener(listener),
      _api(api),
      _hub(hub),
      _tls(tls),
      _webFiles(webFiles),
      _idleTimeout(idleTimeout) {}

void HttpServer::Start() {
    _listener.Start([this](TcpSocket socket) { Open(std::move(socket)); });
}

void HttpServer::Open(TcpSocket socket) {
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    // Read before the socket is moved into the connection.
    std::string client = ClientOf(socket);
    Connection connection =
        _tls != nullptr ? Connection(std::move(socket), *_tls) : Connection(std::move(socket));
    // The deleter uses this server, so the server must outlive its sessions.
    std::shared_ptr<HttpSession> session(new HttpSession(std::move(connection), std::move(client),
                                                         _api, _hub, _webFiles, _idleTimeout),
                                         [this](HttpSession* ended) {
                                             Forget(ended);
                                             delete ended;
                                         });
    {
        std::lock_guard lock(_sessionsMutex);
        // Held weakly, so that the map does not keep a finished session alive.
        _sessions.emplace(session.get(), session);
    }
    Metrics::Shared().CountConnection(1);
    session->Start();
}

// Runs on whichever thread drops the last reference, before the session is deleted, so its pointer
// cannot yet be reused as a key.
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
                // Null for a session whose last reference is gone but which Forget has not yet
                // removed.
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
