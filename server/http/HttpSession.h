#pragma once

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/Api.h"
#include "server/http/AccessLog.h"
#include "server/http/Connection.h"
#include "server/http/EncodedAnswer.h"
#include "server/http/StaticFiles.h"
#include "server/http/WatchHub.h"

namespace frogjump::server {

// One HTTP/1.1 connection, plain or TLS: reads requests one after another, answers each through
// the API (or hands the connection to the watch hub), and logs one line per request. Whatever a
// request holds, it gets an answer or the connection closes; nothing it does ends the process.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    // `client` names the peer's address for the per-client limits; `webFiles` is null when the
    // server serves no browser build. The connection closes once it waits `idleTimeout` for a
    // request, or for its answer to be read.
    HttpSession(Connection connection, std::string client, Api& api, WatchHub& hub,
                const StaticFiles* webFiles, std::chrono::steady_clock::duration idleTimeout);

    void Start();
    // Closes the connection now when it waits for a request, else after the answer in flight.
    // Callable from any thread.
    void Shutdown();

  private:
    void OnHandshake(const boost::system::error_code& error);
    void ReadRequest();
    void GoOnReading();
    void OnRead(const boost::beast::error_code& error);
    void Serve(const HttpRequest& request);
    bool IsWatch(const HttpRequest& request) const;
    void Watch(const HttpRequest& request);
    void Answer(ApiReply reply, bool keepAlive);
    void SendFile(const HttpRequest& request, bool keepAlive);
    void Send();
    void OnWritten(const boost::beast::error_code& error, bool keepAlive);
    void MoveIdleDeadline();
    void WaitForIdleDeadline();

    Connection _stream;
    // The connection's strand; it outlives the hand-over of the stream to the watch hub.
    Connection::executor_type _executor;
    std::string _client;
    Api& _api;
    WatchHub& _hub;
    const StaticFiles* _webFiles;
    // One timer per connection for its idle deadline, which each request only moves on: the
    // stream's own timeouts arm and cancel a timer for every read and every write.
    std::chrono::steady_clock::duration _idleTimeout;
    std::chrono::steady_clock::time_point _idleDeadline;
    boost::asio::basic_waitable_timer<std::chrono::steady_clock,
                                      boost::asio::wait_traits<std::chrono::steady_clock>,
                                      Connection::executor_type>
        _idleTimer;
    bool _idleTimerArmed = false;
    boost::beast::flat_buffer _buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> _parser;
    EncodedAnswer _answer;  // the answer in flight
    AccessNote _note;
    bool _head = false;  // the request in hand is a HEAD: its answer has no body
    bool _busy = false;
    bool _stopping = false;
};

}  // namespace frogjump::server
