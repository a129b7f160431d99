#include "server/http/HttpSession.h"

#include <fmt/format.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "protocol/CallError.h"
#include "protocol/Paths.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/TreeQuery.h"
#include "server/http/BadRequest.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using protocol::Status;

// A TLS handshake, or its goodbye, that takes longer than this is given up.
constexpr auto TLS_TIMEOUT = std::chrono::seconds(30);

ApiReply InternalError() {
    return {protocol::HttpCode(Status::Internal),
            protocol::ErrorBody(Status::Internal, "the request failed unexpectedly")};
}

// A field of an error answer ("message", "status"), for the access log and the metrics.
std::string ErrorField(const ApiReply& reply, const char* name) {
    if (reply.status < 400 || !reply.body.is_object()) {
        return {};
    }
    auto error = reply.body.find("error");
    if (error == reply.body.end() || !error->is_object()) {
        return {};
    }
    auto field = error->find(name);
    return field != error->end() && field->is_string() ? field->get<std::string>() : "";
}

}  // namespace

HttpSession::HttpSession(Connection connection, std::string client, Api& api, WatchHub& hub,
                         const StaticFiles* webFiles,
                         std::chrono::steady_clock::duration idleTimeout)
    : _stream(std::move(connection)),
      _executor(_stream.get_executor()),
      _client(std::move(client)),
      _api(api),
      _hub(hub),
      _webFiles(webFiles),
      _idleTimeout(idleTimeout),
      _idleTimer(_executor) {}

void HttpSession::Start() {
    asio::dispatch(_executor, [self = shared_from_this()] {
        self->_stream.Handshake(TLS_TIMEOUT, [self](const boost::system::error_code& error) {
            self->OnHandshake(error);
        });
    });
}

void HttpSession::Shutdown() {
    asio::post(_executor, [self = shared_from_this()] {
        self->_stopping = true;
        if (!self->_busy) {
            self->_stream.Tcp().close();
        }
    });
}

void HttpSession::OnHandshake(const boost::system::error_code& error) {
    if (error) {
        // Not a request, so no access-log line: a scanner or a client that distrusts our
        // certificate would fill the log.
        Metrics::Shared().CountTlsHandshakeFailure();
        _stream.Tcp().close();
        return;
    }
    _stream.Tcp().expires_never();  // the idle deadline bounds the requests from here on
    ReadRequest();
}

void HttpSession::ReadRequest() {
    if (_stopping) {
        _stream.Tcp().close();
        return;
    }
    _parser.emplace();
    _parser->header_limit(protocol::MAX_HEADER_BYTES);
    _parser->body_limit(protocol::MAX_BODY_BYTES);
    MoveIdleDeadline();
    GoOnReading();
}

// Over plain TCP the request is parsed from what the socket holds, at once, and otherwise once
// the socket has more: an asynchronous read would post its completion and pass it through
// Beast's and asio's layers for every request.
void HttpSession::GoOnReading() {
    beast::error_code error;
    if (!_stream.ReadNow(_buffer, *_parser, error)) {
        http::async_read(_stream, _buffer, *_parser,
                         [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                             self->OnRead(error);
                         });
        return;
    }
    if (error != asio::error::would_block) {
        OnRead(error);
        return;
    }
    _stream.Socket().async_wait(
        TcpSocket::wait_read, [self = shared_from_this()](const beast::error_code& error) {
            if (error) {
                self->OnRead(error);  // closed at the idle deadline or by a shutdown
                return;
            }
            self->GoOnReading();
        });
}

void HttpSession::OnRead(const beast::error_code& error) {
    const HttpRequest& request = _parser->get();
    _note.Arrived(_client, Std(request.method_string()), Std(request.target()));
    _head = false;
    if (error) {
        if (auto answer = BadRequestAnswer(error, request)) {
            _busy = true;
            Answer(std::move(*answer), false);  // what follows in the stream cannot be trusted
        } else {
            _stream.Tcp().close();  // the peer left or timed out
        }
        return;
    }
    _busy = true;
    try {
        Serve(request);
    } catch (...) {
        Answer(InternalError(), false);
    }
}

void HttpSession::Serve(const HttpRequest& request) {
    if (auto answer = VersionAnswer(request)) {
        Answer(std::move(*answer), false);
        return;
    }
    if (IsWatch(request)) {
        Watch(request);
        return;
    }
    _head = request.method() == http::verb::head;
    bool keepAlive = request.keep_alive();
    if (_webFiles != nullptr && _webFiles->Serves(request)) {
        SendFile(request, keepAlive);
        return;
    }
    // The storage answers writes on its own thread; the work guard keeps the threads of the
    // server running until the answer is back on this connection's strand. The answers of one
    // commit arrive together: posting each to its own strand shares their sending among the
    // server's threads.
    _api.Handle(request, _client,
                [self = shared_from_this(), keepAlive,
                 work = asio::make_work_guard(_executor)](ApiReply reply) {
                    asio::post(self->_executor,
                               [self, keepAlive, reply = std::move(reply)]() mutable {
                                   self->Answer(std::move(reply), keepAlive);
                               });
                });
}

bool HttpSession::IsWatch(const HttpRequest& request) const {
    return request.method() == http::verb::get &&
           Std(request[http::field::accept]).find(protocol::EVENT_STREAM) !=
               std::string_view::npos &&
           TreeTarget(Std(request.target()));
}

void HttpSession::Watch(const HttpRequest& request) {
    TreeQuery query;
    try {
        query = ParseTreeQuery(*TreeTarget(Std(request.target())));
    } catch (const protocol::CallError& refusal) {
        Answer({protocol::HttpCode(refusal.status),
                protocol::ErrorBody(refusal.status, refusal.what())},
               request.keep_alive());
        return;
    }
    _idleDeadline = std::chrono::steady_clock::time_point::max();  // the watch hub's from here
    _idleTimer.cancel();
    _note.SetEndpoint("watch");
    _hub.Watch(std::move(_stream), std::move(query), _client, _note);
}

void HttpSession::Answer(ApiReply reply, bool keepAlive) {
    try {
        bool json = reply.mediaType.empty();
        _answer =
            EncodeAnswer(reply.status, json ? "application/json" : reply.mediaType, reply.headers,
                         json ? protocol::DumpJson(reply.body) : std::move(reply.text),
                         keepAlive && !_stopping, _head);
    } catch (...) {
        reply = InternalError();
        _answer = EncodeAnswer(reply.status, "application/json", {}, protocol::DumpJson(reply.body),
                               false, _head);
    }
    _note.SetEndpoint(reply.endpoint);
    _note.Write(reply.status, reply.uid, ErrorField(reply, "message"), ErrorField(reply, "status"));
    Send();
}

void HttpSession::SendFile(const HttpRequest& request, bool keepAlive) {
    auto response = _webFiles->Answer(request);
    response.keep_alive(keepAlive && !_stopping);
    response.prepare_payload();
    unsigned status = response.result_int();
    _answer = EncodeAnswer(std::move(response), _head);
    _note.SetEndpoint("play");
    _note.Write(status);
    Send();
}

// Over plain TCP an answer mostly fits the socket's buffer at once. The next request is then
// read in a step of its own, after the answers already waiting to go out: its client has yet to
// see this one.
void HttpSession::Send() {
    auto buffers = _answer.Buffers();
    beast::error_code error;
    std::size_t written = _stream.WriteNow(buffers, error);
    if (error && error != asio::error::would_block) {
        OnWritten(error, _answer.keepAlive);
        return;
    }
    beast::buffers_suffix<decltype(buffers)> rest(buffers);
    rest.consume(written);
    if (beast::buffer_bytes(rest) == 0) {
        asio::post(_executor, [self = shared_from_this(), keepAlive = _answer.keepAlive] {
            self->OnWritten({}, keepAlive);
        });
        return;
    }
    asio::async_write(
        _stream, rest,
        [self = shared_from_this(), keepAlive = _answer.keepAlive](
            const beast::error_code& error, std::size_t) { self->OnWritten(error, keepAlive); });
}

void HttpSession::OnWritten(const beast::error_code& error, bool keepAlive) {
    _busy = false;
    if (error) {
        _stream.Tcp().close();
        return;
    }
    if (!keepAlive) {
        _stream.Finish(TLS_TIMEOUT, [self = shared_from_this()] {});
        return;
    }
    ReadRequest();
}

// Arms the timer only when it is not waiting already: one that fires before a deadline moved on
// waits again for the new one.
void HttpSession::MoveIdleDeadline() {
    _idleDeadline = std::chrono::steady_clock::now() + _idleTimeout;
    if (!_idleTimerArmed) {
        WaitForIdleDeadline();
    }
}

void HttpSession::WaitForIdleDeadline() {
    _idleTimerArmed = true;
    _idleTimer.expires_at(_idleDeadline);
    // A weak hold: a session that has ended is not kept alive until its deadline.
    _idleTimer.async_wait([weak = weak_from_this()](const boost::system::error_code& error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->_idleTimerArmed = false;
        if (error || self->_idleDeadline == std::chrono::steady_clock::time_point::max()) {
            return;
        }
        if (std::chrono::steady_clock::now() < self->_idleDeadline) {
            self->WaitForIdleDeadline();
            return;
        }
        self->_stream.Tcp().close();  // the read or write waiting on it ends with an error
    });
}

}  // namespace frogjump::server
