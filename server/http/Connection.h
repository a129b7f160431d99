#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

namespace frogjump::server {

// A connection's executor, named by its own type: asio's type-erased executor would allocate
// each time an operation takes it (several times per request).
using ConnectionExecutor = boost::asio::strand<boost::asio::io_context::executor_type>;
using TcpStream = boost::beast::basic_stream<boost::asio::ip::tcp, ConnectionExecutor>;
using TcpSocket = TcpStream::socket_type;

// One accepted connection, over plain TCP or over TLS. Sessions and watchers read and write it
// as a stream without knowing which it is; only the handshake and the goodbye differ.
class Connection {
  public:
    using executor_type = ConnectionExecutor;

    explicit Connection(TcpSocket socket);
    Connection(TcpSocket socket, boost::asio::ssl::context& tls);

    executor_type get_executor() { return Tcp().get_executor(); }

    template <typename Buffers, typename Handler>
    auto async_read_some(const Buffers& buffers, Handler&& handler) {
        return std::visit(
            [&](auto& stream) {
                return stream.async_read_some(buffers, std::forward<Handler>(handler));
            },
            _stream);
    }

    template <typename Buffers, typename Handler>
    auto async_write_some(const Buffers& buffers, Handler&& handler) {
        return std::visit(
            [&](auto& stream) {
                return stream.async_write_some(buffers, std::forward<Handler>(handler));
            },
            _stream);
    }

    // Writes what the socket takes at once, over plain TCP (whose socket is in non-blocking
    // mode); otherwise nothing, which leaves the writing to async_write_some.
    template <typename ConstBuffers>
    std::size_t WriteNow(const ConstBuffers& buffers, boost::system::error_code& error) {
        error = {};
        if (!TakesBytesNow()) {
            return 0;  // TLS frames the bytes into records of its own
        }
        return Socket().write_some(buffers, error);
    }

    // Parses a message from `buffer` and from what the socket holds now, over plain TCP; the
    // error would_block says that the rest has yet to arrive, and the parser keeps its place.
    // False over TLS, which leaves the reading to async_read.
    template <typename DynamicBuffer, bool isRequest>
    bool ReadNow(DynamicBuffer& buffer, boost::beast::http::basic_parser<isRequest>& parser,
                 boost::system::error_code& error) {
        if (!TakesBytesNow()) {
            return false;
        }
        boost::beast::http::read(Socket(), buffer, parser, error);
        return true;
    }

    // Holds `seat` (its place in the count of its client's connections) for as long as the
    // connection lives, whoever holds it.
    void HoldSeat(std::shared_ptr<void> seat) { _seat = std::move(seat); }

    // The TCP layer, under the TLS one if any: its timeouts bound every operation.
    TcpStream& Tcp();
    TcpSocket& Socket() { return Tcp().socket(); }

    // The TLS handshake, within `timeout`; at once without TLS. The caller keeps the
    // connection alive until `done` runs.
    void Handshake(std::chrono::steady_clock::duration timeout,
                   std::function<void(const boost::system::error_code&)> done);
    // Ends the connection after its last answer: TLS says goodbye first (bounded by `timeout`),
    // plain TCP sends its end of stream; then the socket closes and `done` runs.
    void Finish(std::chrono::steady_clock::duration timeout, std::function<void()> done);

  private:
    using TlsStream = boost::beast::ssl_stream<TcpStream>;

    bool TakesBytesNow() {
        return std::holds_alternative<TcpStream>(_stream) && Socket().non_blocking();
    }

    std::shared_ptr<void> _seat;  // given back after the socket has closed
    std::variant<TcpStream, TlsStream> _stream;
};

}  // namespace frogjump::server
