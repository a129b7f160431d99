/*
 * Runs a tiny HTTP responder on one thread of its own: a chain of accept handlers takes a
 * connection, reads one request, writes the stored answer and shuts the connection down before
 * accepting the next. The test's threads share the answer, the request count and the holding flag
 * with that thread under one mutex. One condition variable signals both a new request and a
 * release.
 */
#include "tests/server/support/CannedHttpServer.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace frogjump::server::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

}  // namespace

CannedHttpServer::CannedHttpServer()
    : _acceptor(_io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    Accept();
    // Started after Accept has queued its first operation, since run() returns at once when it has
    // no work.
    _thread = std::thread([this] { _io.run(); });
}

CannedHttpServer::~CannedHttpServer() {
    // The thread may be blocked in Answer's wait, which stopping the context does not interrupt;
    // without the release the join would hang.
    Release();
    _io.stop();
    _thread.join();
}

void CannedHttpServer::SetAnswer(unsigned status, std::string body, std::string cacheControl) {
    std::lock_guard lock(_mutex);
    _status = status;
    _body = std::move(body);
    _cacheControl = std::move(cacheControl);
}

bool CannedHttpServer::WaitForRequests(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return _requests >= count; });
}

void CannedHttpServer::HoldAnswers() {
    std::lock_guard lock(_mutex);
    _holding = true;
}

void CannedHttpServer::Release() {
    {
        std::lock_guard lock(_mutex);
        _holding = false;
    }
    _changed.notify_all();
}

int CannedHttpServer::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

std::string CannedHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_acceptor.local_endpoint().port()) + path;
}

void CannedHttpServer::Accept() {
    _acceptor.async_accept([this](const beast::error_code& error, asio::ip::tcp::socket socket) {
        if (!error) {
            Answer(socket);
        }
        Accept();
    });
}

// Blocking on the server's one thread: the clients under test send small requests at once.
void CannedHttpServer::Answer(asio::ip::tcp::socket& socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    beast::error_code error;
    http::read(socket, buffer, request, error);
    if (error) {
        return;
    }
    http::response<http::string_body> response;
    {
        std::unique_lock lock(_mutex);
        ++_requests;
        _changed.notify_all();
        // The request is counted before this wait and the answer copied after it, so a test can
        // hold, wait for the request, change the answer and release. The wait gives up the mutex
        // meanwhile.
        _changed.wait(lock, [this] { return !_holding; });
        response.result(_status);
        response.body() = _body;
        if (!_cacheControl.empty()) {
            response.set(http::field::cache_control, _cacheControl);
        }
    }
    response.version(11);
    response.set(http::field::content_type, "application/json");
    response.keep_alive(false);
    response.prepare_payload();
    http::write(socket, response, error);
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
}

}  // namespace frogjump::server::testing
