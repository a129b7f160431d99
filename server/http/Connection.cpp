#include "server/http/Connection.h"

namespace frogjump::server {

namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
using boost::asio::ip::tcp;

// Non-blocking, so that ReadNow and WriteNow take what the socket has and never wait.
Connection::Connection(TcpSocket socket)
    : _stream(std::in_place_type<TcpStream>, std::move(socket)) {
    boost::system::error_code ignored;  // without it, both leave the work to asio
    Socket().non_blocking(true, ignored);
}

Connection::Connection(TcpSocket socket, ssl::context& tls)
    : _stream(std::in_place_type<TlsStream>, std::move(socket), tls) {}

TcpStream& Connection::Tcp() {
    return std::visit([](auto& stream) -> TcpStream& { return beast::get_lowest_layer(stream); },
                      _stream);
}

void Connection::Handshake(std::chrono::steady_clock::duration timeout,
                           std::function<void(const boost::system::error_code&)> done) {
    auto* tls = std::get_if<TlsStream>(&_stream);
    if (tls == nullptr) {
        done({});
        return;
    }
    Tcp().expires_after(timeout);
    tls->async_handshake(ssl::stream_base::server, std::move(done));
}

void Connection::Finish(std::chrono::steady_clock::duration timeout, std::function<void()> done) {
    auto* tls = std::get_if<TlsStream>(&_stream);
    if (tls == nullptr) {
        beast::error_code ignored;
        Socket().shutdown(tcp::socket::shutdown_send, ignored);
        Tcp().close();
        done();
        return;
    }
    Tcp().expires_after(timeout);
    // The goodbye ends when the peer answers it or leaves, or at the timeout.
    tls->async_shutdown([this, done = std::move(done)](const beast::error_code&) {
        Tcp().close();
        done();
    });
}

}  // namespace frogjump::server
