#pragma once

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/ip/address.hpp>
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
#include "server/http/KeptAnswers.h"
#include "server/http/OutputBudget.h"
#include "server/http/StaticFiles.h"
#include "server/http/TrustedProxies.h"
#include "server/http/WatchHub.h"

namespace frogjump::server {

// What the sessions of one server share; it outlives them.
struct SessionSettings {
    Api& api;
    WatchHub& hub;
    const StaticFiles* webFiles;  // null when the server serves no browser build
    const TrustedProxies& proxies;
    OutputBudget& output;
    KeptAnswers& kept;
    // How long a new connection may take to send its first request whole; how long a connection
    // may then wait between requests, or leave its answer unread.
    std::chrono::steady_clock::duration firstRequestTimeout;
    std::chrono::steady_clock::duration idleTimeout;
};

// One HTTP/1.1 connection, plain or TLS: reads requests one after another, answers each through
// the API (or hands the connection to the watch hub), and logs one line per request. Whatever a
// request holds, it gets an answer or the connection closes; nothing it does ends the process.
// Nothing more is read while an answer is going out, so a client that does not read its answers
// cannot make the server hold more than one of them; the part of it that waits for the reader
// counts against the server's output budget, and a reader that would take it past the budget is
// dropped. Files go out a piece at a time. A tree read whose data has not changed since its answer
// was kept is answered with that answer, shared with every other connection (KeptAnswers).
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    // `peer` is the address the connection comes from.
    HttpSession(Connection connection, boost::asio::ip::address peer,
                const SessionSettings& settings);

    void Start();
    // Closes the connection now when it waits for a request, else after the answer in flight.
    // Callable from any thread.
    void Shutdown();

  private:
    void OnHandshake(const boost::system::error_code& error);
    void ReadRequest();
    void ReadFirstBytes();
    void GoOnReading();
    void NoteFirstByte(std::chrono::steady_clock::time_point when);
    void OnRead(const boost::beast::error_code& error);
    void Serve(const HttpRequest& request);
    bool IsWatch(const HttpRequest& request) const;
    void Watch(const HttpRequest& request);
    void Answer(ApiReply reply, bool keepAlive);
    void ServeRead(const HttpRequest& request, std::string_view target, bool keepAlive);
    void AnswerRead(ApiReply reply, std::optional<std::uint64_t> generation, bool keepAlive);
    void SendKept(const KeptAnswer& kept, std::shared_ptr<const EncodedAnswer> encoded,
                  bool keepAlive);
    void SendFile(const HttpRequest& request, bool keepAlive);
    void Send();
    bool TakeFilePiece(boost::beast::error_code& error);
    void OnWritten(const boost::beast::error_code& error);
    void MoveIdleDeadline(std::chrono::steady_clock::duration timeout);
    void WaitForIdleDeadline();

    Connection _stream;
    // The connection's strand; it outlives the hand-over of the stream to the watch hub.
    Connection::executor_type _executor;
    boost::asio::ip::address _peer;
    bool _peerIsProxy;  // a trusted proxy: each request names its own client
    const SessionSettings& _settings;
    // Who sent the request in hand (the peer, or the client a trusted proxy names): as the
    // per-client limits count it, and its address for the log.
    std::string _client;
    std::string _clientAddress;
    // One timer per connection for its idle deadline, which each request only moves on: the
    // stream's own timeouts arm and cancel a timer for every read and every write.
    std::chrono::steady_clock::time_point _idleDeadline;
    boost::asio::basic_waitable_timer<std::chrono::steady_clock,
                                      boost::asio::wait_traits<std::chrono::steady_clock>,
                                      Connection::executor_type>
        _idleTimer;
    bool _idleTimerArmed = false;
    bool _servedOne = false;  // a request has been read: the idle timeout applies from here on
    boost::beast::flat_buffer _buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> _parser;
    std::optional<std::chrono::steady_clock::time_point> _firstByte;  // of the request in hand
    EncodedAnswer _answer;        // the answer in flight, or the piece of its file going out
    std::size_t _answerSent = 0;  // the bytes of `_answer` written so far
    std::optional<boost::beast::http::file_body::value_type> _file;  // the rest of the answer
    std::uint64_t _fileLeft = 0;
    OutputBudget::Share _unsent;  // `_answer` while it waits for a slow reader
    AccessNote _note;
    bool _head = false;  // the request in hand is a HEAD: its answer has no body
    // For the read in hand: whether its client takes gzip, and the tags of the copies it holds.
    bool _gzip = false;
    std::string _ifNoneMatch;
    bool _busy = false;
    bool _stopping = false;
};

}  // namespace frogjump::server
