#include "server/http/Watcher.h"

#include <fmt/format.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/write.hpp>

#include "server/Log.h"

namespace frogjump::server {

namespace asio = boost::asio;

namespace {

// The kernel's share of what a watcher has not read yet stays small, so that thousands of
// stalled watchers cannot hold gigabytes of socket buffers, and so that a stalled one soon
// leaves its writes unfinished and passes the unsent limit.
constexpr int SEND_BUFFER_BYTES = 64 * 1024;

}  // namespace

Watcher::Watcher(Connection connection, Executor executor, std::size_t unsentLimit,
                 std::function<void()> onEnd)
    : _connection(std::move(connection)),
      _socketWork(_connection.get_executor()),
      _executor(std::move(executor)),
      _unsentLimit(unsentLimit),
      _onEnd(std::move(onEnd)) {
    boost::system::error_code ignored;
    _connection.Socket().set_option(asio::socket_base::send_buffer_size(SEND_BUFFER_BYTES),
                                    ignored);
}

Watcher::~Watcher() {
    if (_onEnd) {
        _onEnd();
    }
}

void Watcher::Start(Text first) {
    Write(std::move(first));
    WatchPeer();
}

void Watcher::Refuse(Text answer) {
    _closeAfterWrite = true;
    Write(std::move(answer));
}

void Watcher::Send(Text event) {
    if (_closeAfterWrite) {
        return;  // the last text is chosen; an event that comes later stays unsent
    }
    if (!_writing) {
        Write(std::move(event));
        return;
    }
    _behind += event->size();
    if (_inFlight + _behind > _unsentLimit) {
        boost::system::error_code error;
        auto peer = _connection.Socket().remote_endpoint(error);
        LogLine(LogLevel::Warning,
                fmt::format("dropped a slow watcher at {}: {} bytes unsent",
                            error ? "?" : peer.address().to_string(), _inFlight + _behind));
        CloseNow();
        return;
    }
    _next = std::move(event);
}

void Watcher::SendKeepAlive(Text comment) {
    if (!_writing) {
        Write(std::move(comment));
    }
}

void Watcher::Close(Text last) {
    if (!last) {
        CloseNow();
    } else if (_writing) {
        _next = std::move(last);
        _closeAfterWrite = true;  // after the write under way, which takes `last`
    } else {
        _closeAfterWrite = true;
        Write(std::move(last));
    }
}

void Watcher::CloseNow() {
    boost::system::error_code ignored;
    _connection.Socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    _connection.Socket().close(ignored);
}

void Watcher::Write(Text text) {
    if (!_connection.Socket().is_open()) {
        return;
    }
    // Most events fit the socket's buffer at once: those need neither the reactor nor a
    // completion handler.
    boost::system::error_code error;
    std::size_t written = _connection.WriteNow(asio::buffer(*text), error);
    if (written == text->size() || (error && error != asio::error::would_block)) {
        OnWritten(error);
        return;
    }
    _writing = true;
    _inFlight = text->size() - written;
    _behind = 0;
    asio::async_write(_connection, asio::buffer(*text) + written,
                      asio::bind_executor(_executor, [self = shared_from_this(), text](
                                                         const boost::system::error_code& error,
                                                         std::size_t) { self->OnWritten(error); }));
}

void Watcher::OnWritten(const boost::system::error_code& error) {
    _writing = false;
    if (error || (_closeAfterWrite && !_next)) {
        boost::system::error_code ignored;
        _connection.Socket().close(ignored);
        return;
    }
    if (_next) {
        Write(std::exchange(_next, nullptr));
    }
}

void Watcher::WatchPeer() {
    _connection.async_read_some(
        asio::buffer(&_probe, 1),
        asio::bind_executor(_executor, [self = shared_from_this()](
                                           const boost::system::error_code& error, std::size_t) {
            if (error) {
                boost::system::error_code ignored;
                self->_connection.Socket().close(ignored);
            } else {
                self->WatchPeer();  // the peer has nothing to say; ignore it
            }
        }));
}

}  // namespace frogjump::server
