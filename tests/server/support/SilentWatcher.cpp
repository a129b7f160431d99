/*
 * Sends a watch request over a plain socket and leaves the answer unread, so the server's writes
 * back up once the socket buffers fill. SeedPlayers runs beforehand to make that answer large
 * enough.
 */
#include "tests/server/support/SilentWatcher.h"

#include <fmt/format.h>
#include <sys/socket.h>

#include <boost/asio/write.hpp>
#include <cerrno>

#include "server/Server.h"

namespace frogjump::server::testing {

namespace asio = boost::asio;

SilentWatcher::SilentWatcher(std::uint16_t port, const std::string& target) : _socket(_io) {
    _socket.open(asio::ip::tcp::v4());
    // Set before connecting, because the TCP handshake settles the window scale from the buffer
    // size.
    _socket.set_option(asio::socket_base::receive_buffer_size(4096));
    _socket.connect({asio::ip::make_address("127.0.0.1"), port});
    std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n";
    asio::write(_socket, asio::buffer(request));
}

std::string SilentWatcher::ReadSome() {
    char buffer[1024];
    // Blocks until bytes arrive; a closed connection or an error gives an empty string.
    ssize_t got = recv(_socket.native_handle(), buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

bool SilentWatcher::ReadToEnd() {
    timeval timeout{10, 0};
    // The limit holds for each recv, not the whole loop: bytes every 9 s keep it reading.
    setsockopt(_socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[65536];
    ssize_t got = 0;
    while ((got = recv(_socket.native_handle(), buffer, sizeof buffer, 0)) > 0) {
    }
    // A reset counts as closed too; a timeout leaves -1 with EAGAIN, hence false.
    return got == 0 || errno == ECONNRESET;
}

void SeedPlayers(const std::filesystem::path& dataDir, int count) {
    auto storage = OpenStorage(dataDir, std::nullopt);
    WriteAndWait(*storage, [count](TreeWriter& writer) {
        for (int i = 0; i < count; ++i) {
            // Zero-padded keys: a count of 3 writes seed00000 to seed00002.
            writer.PutPlayer({fmt::format("seed{:05}", i), "seed", "", i, 0});
        }
        return protocol::Json();
    });
    storage->Close();
}

}  // namespace frogjump::server::testing
