#include "server/http/Watcher.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace frogjump::server {

namespace asio = boost::asio;

Watcher::Watcher(asio::ip::tcp::socket socket) : _socket(std::move(socket)) {}

void Watcher::Start(Text first) {
    asio::post(_socket.get_executor(), [self = shared_from_this(), first] {
        self->Write(first);
        self->WatchPeer();
    });
}

void Watcher::Refuse(Text answer) {
    asio::post(_socket.get_executor(), [self = shared_from_this(), answer] {
        self->_closeAfterWrite = true;
        self->Write(answer);
    });
}

void Watcher::Send(Text event) {
    asio::post(_socket.get_executor(), [self = shared_from_this(), event] {
        if (self->_writing) {
            self->_next = event;
        } else {
            self->Write(event);
        }
    });
}

void Watcher::SendKeepAlive(Text comment) {
    asio::post(_socket.get_executor(), [self = shared_from_this(), comment] {
        if (!self->_writing) {
            self->Write(comment);
        }
    });
}

void Watcher::Close() {
    asio::post(_socket.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        self->_socket.close(ignored);
    });
}

void Watcher::Write(Text text) {
    if (!_socket.is_open()) {
        return;
    }
    _writing = true;
    asio::async_write(_socket, asio::buffer(*text),
                      [self = shared_from_this(), text](const boost::system::error_code& error,
                                                        std::size_t) { self->OnWritten(error); });
}

void Watcher::OnWritten(const boost::system::error_code& error) {
    _writing = false;
    if (error || _closeAfterWrite) {
        boost::system::error_code ignored;
        _socket.close(ignored);
        return;
    }
    if (_next) {
        Write(std::exchange(_next, nullptr));
    }
}

void Watcher::WatchPeer() {
    _socket.async_read_some(
        asio::buffer(&_probe, 1),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
            if (error) {
                boost::system::error_code ignored;
                self->_socket.close(ignored);
            } else {
                self->WatchPeer();  // the peer has nothing to say; ignore it
            }
        });
}

}  // namespace frogjump::server
