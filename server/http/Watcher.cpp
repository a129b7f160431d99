#include "server/http/Watcher.h"

#include <fmt/format.h>

#include <boost/asio/post.hpp>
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

Watcher::Watcher(Connection connection, std::size_t unsentLimit, std::function<void()> onEnd)
    : _connection(std::move(connection)), _unsentLimit(unsentLimit), _onEnd(std::move(onEnd)) {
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
    asio::post(_connection.get_executor(), [self = shared_from_this(), first] {
        self->Write(first);
        self->WatchPeer();
    });
}

void Watcher::Refuse(Text answer) {
    asio::post(_connection.get_executor(), [self = shared_from_this(), answer] {
        self->_closeAfterWrite = true;
        self->Write(answer);
    });
}

void Watcher::Send(Text event) {
    asio::post(_connection.get_executor(), [self = shared_from_this(), event] {
        if (self->_closeAfterWrite) {
            return;  // the last text is chosen; an event that comes later stays unsent
        }
        if (!self->_writing) {
            self->Write(event);
            return;
        }
        self->_behind += event->size();
        if (self->_inFlight + self->_behind > self->_unsentLimit) {
            boost::system::error_code error;
            auto peer = self->_connection.Socket().remote_endpoint(error);
            LogLine(fmt::format("dropped a slow watcher at {}: {} bytes unsent",
                                error ? "?" : peer.address().to_string(),
                                self->_inFlight + self->_behind));
            self->CloseNow();
            return;
        }
        self->_next = event;
    });
}

void Watcher::SendKeepAlive(Text comment) {
    asio::post(_connection.get_executor(), [self = shared_from_this(), comment] {
        if (!self->_writing) {
            self->Write(comment);
        }
    });
}

void Watcher::Close(Text last) {
    asio::post(_connection.get_executor(), [self = shared_from_this(), last] {
        if (!last) {
            self->CloseNow();
        } else if (self->_writing) {
            self->_next = last;
            self->_closeAfterWrite = true;  // after the write under way, which takes `last`
        } else {
            self->_closeAfterWrite = true;
            self->Write(last);
        }
    });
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
    _writing = true;
    _inFlight = text->size();
    _behind = 0;
    asio::async_write(_connection, asio::buffer(*text),
                      [self = shared_from_this(), text](const boost::system::error_code& error,
                                                        std::size_t) { self->OnWritten(error); });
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
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
            if (error) {
                boost::system::error_code ignored;
                self->_connection.Socket().close(ignored);
            } else {
                self->WatchPeer();  // the peer has nothing to say; ignore it
            }
        });
}

}  // namespace frogjump::server
