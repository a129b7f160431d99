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
// Over TLS, the first read of a request takes what the first records hold, up to this.
constexpr std::size_t FIRST_READ_BYTES = 4096;
// A file goes out in pieces of this size, each read from disk once the one before has gone.
constexpr std::size_t FILE_PIECE_BYTES = 64 * 1024;

ApiReply InternalError() {
    return {protocol::HttpCode(Status::Internal),
            protocol::ErrorBody(Status::Internal, "the request failed unexpectedly")};
}

// A field of an error answer ("message", "status"), for the access log and the metrics.
bool IsGetOrHead(http::verb method) {
    return method == http::verb::get || method == http::verb::head;
}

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

HttpSession::HttpSession(Connection connection, asio::ip::address peer,
                         const SessionSettings& settings)
    : _stream(std::move(connection)),
      _executor(_stream.get_executor()),
      _peer(peer),
      _peerIsProxy(settings.proxies.Trusts(peer)),
      _settings(settings),
      _client(ClientKey(peer)),
      _clientAddress(Unmapped(peer).to_string()),
      _idleTimer(_executor),
      _unsent(settings.output) {}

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
    _firstByte.reset();
    MoveIdleDeadline(_servedOne ? _settings.idleTimeout : _settings.firstRequestTimeout);
    GoOnReading();
}

// Over plain TCP the request is parsed from what the socket holds, at once, and otherwise once
// the socket has more: an asynchronous read would post its completion and pass it through
// Beast's and asio's layers for every request.
void HttpSession::GoOnReading() {
    auto woke = std::chrono::steady_clock::now();
    beast::error_code error;
    if (!_stream.ReadNow(_buffer, *_parser, error)) {
        ReadFirstBytes();
        return;
    }
    if (_parser->got_some() || _buffer.size() > 0) {
        NoteFirstByte(woke);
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

// Over TLS: the request's first bytes, to know when they came, then the rest of it.
void HttpSession::ReadFirstBytes() {
    if (_buffer.size() > 0) {
        NoteFirstByte(std::chrono::steady_clock::now());
        http::async_read(_stream, _buffer, *_parser,
                         [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                             self->OnRead(error);
                         });
        return;
    }
    _stream.async_read_some(
        _buffer.prepare(FIRST_READ_BYTES),
        [self = shared_from_this()](const beast::error_code& error, std::size_t read) {
            self->_buffer.commit(read);
            if (error) {
                self->OnRead(error);
                return;
            }
            self->ReadFirstBytes();
        });
}

// The request's time runs from here: a request that waited for the server (its bytes in the
// socket) counts the wait, and one that trickled in counts its own slowness.
void HttpSession::NoteFirstByte(std::chrono::steady_clock::time_point when) {
    if (!_firstByte) {
        _firstByte = when;
    }
}

void HttpSession::OnRead(const beast::error_code& error) {
    const HttpRequest& request = _parser->get();
    if (_peerIsProxy) {
        asio::ip::address client = _settings.proxies.ClientOf(_peer, request);
        _client = ClientKey(client);
        _clientAddress = client.to_string();
    }
    _note.Arrived(Std(request.method_string()), Std(request.target()), _clientAddress,
                  _firstByte.value_or(std::chrono::steady_clock::now()));
    _head = false;
    _servedOne = true;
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
    if (_settings.webFiles != nullptr && _settings.webFiles->Serves(request)) {
        SendFile(request, keepAlive);
        return;
    }
    if (TreeTarget(Std(request.target())) && IsGetOrHead(request.method())) {
        ServeRead(request, Std(request.target()), keepAlive);
        return;
    }
    // The storage answers writes on its own thread; the work guard keeps the threads of the
    // server running until the answer is back on this connection's strand. The answers of one
    // commit arrive together: posting each to its own strand shares their sending among the
    // server's threads.
    _settings.api.Handle(request, _client,
                         [self = shared_from_this(), keepAlive,
                          work = asio::make_work_guard(_executor)](ApiReply reply) {
                             asio::post(self->_executor,
                                        [self, keepAlive, reply = std::move(reply)]() mutable {
                                            self->Answer(std::move(reply), keepAlive);
                                        });
                         });
}

// A read whose data has not changed since its answer was kept is answered with that answer as
// it is; otherwise it is read, and its answer kept when the storage could say what it came from.
void HttpSession::ServeRead(const HttpRequest& request, std::string_view target, bool keepAlive) {
    _gzip = AcceptsGzip(Std(request[http::field::accept_encoding]));
    _ifNoneMatch = Std(request[http::field::if_none_match]);
    std::optional<std::uint64_t> generation = _settings.api.ReadGeneration(target);
    if (generation) {
        if (auto kept = _settings.kept.Find(target, _gzip, *generation)) {
            if (auto refusal = _settings.api.SpendOnKeptRead(_client, kept->rows)) {
                Answer(std::move(*refusal), keepAlive);
                return;
            }
            std::shared_ptr<const EncodedAnswer> encoded(kept, &kept->encoded);
            SendKept(*kept, std::move(encoded), keepAlive);
            return;
        }
    }
    _settings.api.Handle(request, _client,
                         [self = shared_from_this(), generation, keepAlive,
                          work = asio::make_work_guard(_executor)](ApiReply reply) {
                             asio::post(self->_executor, [self, generation, keepAlive,
                                                          reply = std::move(reply)]() mutable {
                                 self->AnswerRead(std::move(reply), generation, keepAlive);
                             });
                         });
}

void HttpSession::AnswerRead(ApiReply reply, std::optional<std::uint64_t> generation,
                             bool keepAlive) {
    if (reply.status != 200) {
        Answer(std::move(reply), keepAlive);
        return;
    }
    std::shared_ptr<const KeptAnswer> kept;
    try {
        kept = KeptAnswer::Encode(protocol::DumpJson(reply.body), _gzip, reply.rows);
    } catch (...) {
        Answer(InternalError(), false);
        return;
    }
    if (generation) {
        _settings.kept.Keep(Std(_parser->get().target()), _gzip, *generation, kept);
    }
    std::shared_ptr<const EncodedAnswer> encoded(kept, &kept->encoded);
    SendKept(*kept, std::move(encoded), keepAlive);
}

void HttpSession::SendKept(const KeptAnswer& kept, std::shared_ptr<const EncodedAnswer> encoded,
                           bool keepAlive) {
    keepAlive = keepAlive && !_stopping;
    unsigned status = 200;
    if (NamesEntityTag(_ifNoneMatch, kept.etag)) {
        status = 304;
        _answer = NotModified(kept.etag, keepAlive);
    } else if (keepAlive && !_head) {
        _answer = {};
        _answer.keepAlive = true;
        _answer.shared = std::move(encoded);
    } else {
        _answer = Reshaped(*encoded, keepAlive, _head);
    }
    _note.SetEndpoint("read");
    _note.Write(status);
    Send();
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
    _settings.hub.Watch(std::move(_stream), std::move(query), _client, _note);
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
    auto [response, file] = _settings.webFiles->Answer(request);
    response.keep_alive(keepAlive && !_stopping);
    if (!file) {
        response.prepare_payload();
    }
    unsigned status = response.result_int();
    _answer = EncodeAnswer(std::move(response), _head);
    if (file && !_head) {
        _fileLeft = file->size();
        _file = std::move(file);
    }
    _note.SetEndpoint("play");
    _note.Write(status);
    Send();
}

// Over plain TCP an answer mostly fits the socket's buffer at once. The next request is then
// read in a step of its own, after the answers already waiting to go out: its client has yet to
// see this one. What the socket does not take at once waits for the reader within the output
// budget, and the idle deadline moves on with every write that the reader lets through.
void HttpSession::Send() {
    for (;;) {
        auto buffers = _answer.Buffers();
        beast::buffers_suffix<decltype(buffers)> rest(buffers);
        rest.consume(_answerSent);
        beast::error_code error;
        if (beast::buffer_bytes(rest) == 0) {
            if (!TakeFilePiece(error)) {
                if (error) {
                    OnWritten(error);
                    return;
                }
                asio::post(_executor, [self = shared_from_this()] { self->OnWritten({}); });
                return;
            }
            continue;
        }
        std::size_t written = _stream.WriteNow(rest, error);
        if (error && error != asio::error::would_block) {
            OnWritten(error);
            return;
        }
        _answerSent += written;
        if (written == 0) {
            break;
        }
    }
    // Until it is all sent, the answer (or the piece of the file) is held whole.
    if (!_unsent.Resize(_answer.Size())) {
        Metrics::Shared().CountDroppedSlowReader();
        OnWritten(asio::error::no_buffer_space);
        return;
    }
    auto buffers = _answer.Buffers();
    beast::buffers_suffix<decltype(buffers)> rest(buffers);
    rest.consume(_answerSent);
    _stream.async_write_some(
        rest, [self = shared_from_this()](const beast::error_code& error, std::size_t written) {
            if (error) {
                self->OnWritten(error);
                return;
            }
            self->_answerSent += written;
            self->MoveIdleDeadline(self->_settings.idleTimeout);
            self->Send();
        });
}

// The next piece of the file into `_answer`; false when the file is all sent, or with `error`
// when it cannot be read (it changed since its length went out, say).
bool HttpSession::TakeFilePiece(beast::error_code& error) {
    if (!_file || _fileLeft == 0) {
        _file.reset();
        return false;
    }
    _answer.head.clear();
    _answer.body.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(_fileLeft, FILE_PIECE_BYTES)));
    std::size_t read = _file->file().read(_answer.body.data(), _answer.body.size(), error);
    if (!error && read == 0) {
        error = asio::error::eof;
    }
    if (error) {
        _file.reset();
        return false;
    }
    _answer.body.resize(read);
    _answerSent = 0;
    _fileLeft -= read;
    return true;
}

void HttpSession::OnWritten(const beast::error_code& error) {
    _busy = false;
    _unsent.Resize(0);
    _answerSent = 0;
    bool keepAlive = _answer.keepAlive;
    _answer = {};
    _file.reset();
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

// Arms the timer when it is not waiting already, or waits for a later deadline: one that fires
// before a deadline moved on waits again for the new one.
void HttpSession::MoveIdleDeadline(std::chrono::steady_clock::duration timeout) {
    _idleDeadline = std::chrono::steady_clock::now() + timeout;
    if (!_idleTimerArmed || _idleDeadline < _idleTimer.expiry()) {
        WaitForIdleDeadline();
    }
}

void HttpSession::WaitForIdleDeadline() {
    _idleTimerArmed = true;
    _idleTimer.expires_at(_idleDeadline);  // cancels the wait for a later one
    // A weak hold: a session that has ended is not kept alive until its deadline.
    _idleTimer.async_wait([weak = weak_from_this()](const boost::system::error_code& error) {
        auto self = weak.lock();
        if (!self || error == asio::error::operation_aborted) {
            return;  // ended, or waiting again (for an earlier deadline, or none: a watch)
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
