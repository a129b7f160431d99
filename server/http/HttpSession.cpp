#include "server/http/HttpSession.h"

#include <fmt/format.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include "protocol/Paths.h"
#include "server/Log.h"
#include "server/TreeQuery.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using protocol::Status;

// A client that keeps a connection open without asking anything is dropped after this.
constexpr auto IDLE_TIMEOUT = std::chrono::seconds(120);

}  // namespace

HttpSession::HttpSession(asio::ip::tcp::socket socket, Api& api, WatchHub& hub,
                         const StaticFiles* webFiles)
    : _stream(std::move(socket)), _api(api), _hub(hub), _webFiles(webFiles) {}

void HttpSession::Start() {
    asio::dispatch(_stream.get_executor(), [self = shared_from_this()] { self->ReadRequest(); });
}

void HttpSession::Shutdown() {
    asio::post(_stream.get_executor(), [self = shared_from_this()] {
        self->_stopping = true;
        if (!self->_busy) {
            self->_stream.close();
        }
    });
}

void HttpSession::ReadRequest() {
    if (_stopping) {
        _stream.close();
        return;
    }
    _parser.emplace();
    _parser->body_limit(protocol::MAX_BODY_BYTES);
    _stream.expires_after(IDLE_TIMEOUT);
    http::async_read(_stream, _buffer, *_parser,
                     [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                         self->OnRead(error);
                     });
}

bool HttpSession::IsWatch(const HttpRequest& request) const {
    return request.method() == http::verb::get &&
           Std(request[http::field::accept]).find(protocol::EVENT_STREAM) !=
               std::string_view::npos &&
           TreeTarget(Std(request.target()));
}

void HttpSession::OnRead(const beast::error_code& error) {
    _started = std::chrono::steady_clock::now();
    if (error == http::error::body_limit) {
        _busy = true;
        NoteRequest(_parser->get());
        Answer({protocol::HttpCode(Status::InvalidArgument),
                protocol::ErrorBody(Status::InvalidArgument,
                                    fmt::format("the request body is larger than {} bytes",
                                                protocol::MAX_BODY_BYTES))},
               false);
        return;
    }
    if (error) {
        _stream.close();  // the peer left, timed out or spoke no HTTP
        return;
    }
    _busy = true;
    const HttpRequest& request = _parser->get();
    NoteRequest(request);
    if (IsWatch(request)) {
        try {
            TreeQuery query = ParseTreeQuery(*TreeTarget(Std(request.target())));
            Log(200);
            _stream.expires_never();
            _hub.Watch(_stream.release_socket(), std::move(query));
            return;
        } catch (const protocol::CallError& refusal) {
            Answer({protocol::HttpCode(refusal.status),
                    protocol::ErrorBody(refusal.status, refusal.what())},
                   request.keep_alive());
            return;
        }
    }
    bool keepAlive = request.keep_alive();
    if (_webFiles != nullptr && _webFiles->Serves(request)) {
        _response = _webFiles->Answer(request);
        _response.keep_alive(keepAlive && !_stopping);
        _response.prepare_payload();
        Log(_response.result_int());
        Send();
        return;
    }
    // The storage answers writes on its own thread; the work guard keeps the threads of the
    // server running until the answer is back on this connection's strand.
    _api.Handle(request, [self = shared_from_this(), keepAlive,
                          work = asio::make_work_guard(_stream.get_executor())](ApiReply reply) {
        asio::dispatch(self->_stream.get_executor(), [self, keepAlive, reply = std::move(reply)] {
            self->Answer(std::move(reply), keepAlive);
        });
    });
}

void HttpSession::Answer(ApiReply reply, bool keepAlive) {
    _response = {};
    _response.result(reply.status);
    _response.version(11);
    _response.set(http::field::content_type, "application/json");
    _response.keep_alive(keepAlive && !_stopping);
    _response.body() = protocol::DumpJson(reply.body);
    _response.prepare_payload();
    Log(reply.status);
    Send();
}

void HttpSession::Send() {
    http::async_write(
        _stream, _response,
        [self = shared_from_this(), keepAlive = _response.keep_alive()](
            const beast::error_code& error, std::size_t) { self->OnWritten(error, keepAlive); });
}

void HttpSession::OnWritten(const beast::error_code& error, bool keepAlive) {
    _busy = false;
    if (error || !keepAlive) {
        beast::error_code ignored;
        _stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        _stream.close();
        return;
    }
    ReadRequest();
}

void HttpSession::NoteRequest(const HttpRequest& request) {
    _method = std::string(Std(request.method_string()));
    // The path only: a query string is never needed to follow the traffic.
    std::string_view target = Std(request.target());
    _path = std::string(target.substr(0, target.find('?')));
}

void HttpSession::Log(unsigned status) const {
    auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _started);
    LogLine(fmt::format("{} {} {} {:.1f}ms", _method, _path, status, elapsed.count()));
}

}  // namespace frogjump::server
