/*
 * Opens a listening socket and runs an accept loop on it: each completed accept hands its socket
 * on and starts the next, and a failed one starts it again after a pause. The handlers of the
 * acceptor and the timer run on the acceptor's strand, and Close posts its work there, so they
 * need no lock. They hold a bare `this`, so the listener has to outlive them.
 */
#include "server/http/Listener.h"

#include <fmt/format.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "server/Log.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// A lack of file descriptors would fail again at once; without the pause the loop would spin.
constexpr auto ACCEPT_RETRY_DELAY = std::chrono::milliseconds(100);

std::string AddressText(const tcp::endpoint& endpoint) {
    return endpoint.address().is_v6()
               ? fmt::format("[{}]:{}", endpoint.address().to_string(), endpoint.port())
               : fmt::format("{}:{}", endpoint.address().to_string(), endpoint.port());
}

// Fails naming the address and the cause (in use, not this machine's, a privileged port).
tcp::acceptor ListeningOn(asio::io_context& io, const tcp::endpoint& endpoint) {
    try {
        tcp::acceptor acceptor(asio::make_strand(io));
        acceptor.open(endpoint.protocol());
        // Has to be set between open and bind to have an effect on the bind.
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(asio::socket_base::max_listen_connections);
        return acceptor;
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error(
            fmt::format("cannot listen on {}: {}", AddressText(endpoint), error.code().message()));
    }
}

}  // namespace

Listener::Listener(asio::io_context& io, const tcp::endpoint& endpoint)
    : _io(io), _acceptor(ListeningOn(io, endpoint)), _retryTimer(_acceptor.get_executor()) {}

std::string Listener::Address() const {
    // Asks the socket rather than the endpoint passed in, so port 0 shows as the port the system
    // chose.
    return AddressText(_acceptor.local_endpoint());
}

void Listener::Start(Accepted accepted) {
    // Stored before the first accept, whose handler calls it.
    _accepted = std::move(accepted);
    Accept();
}

void Listener::Accept() {
    _acceptor.async_accept(
        asio::make_strand(_io), [this](const boost::system::error_code& error, TcpSocket socket) {
            // An accept may have succeeded just before Close ran; its handler then sees no error
            // but a closed acceptor, and drops the socket.
            if (error == asio::error::operation_aborted || !_acceptor.is_open()) {
                return;
            }
            if (error) {
                LogLine(fmt::format("accept failed on {}: {}", Address(), error.message()));
                _retryTimer.expires_after(ACCEPT_RETRY_DELAY);
                _retryTimer.async_wait([this](const boost::system::error_code& waitError) {
                    // Cancelling the timer ends the loop here. If the wait had already expired,
                    // Accept fails on the closed acceptor and the check above ends it.
                    if (!waitError) {
                        Accept();
                    }
                });
                return;
            }
            _accepted(std::move(socket));
            Accept();
        });
}

void Listener::Close(std::function<void()> closed) {
    asio::post(_acceptor.get_executor(), [this, closed = std::move(closed)] {
        boost::system::error_code ignored;
        _acceptor.close(ignored);
        _retryTimer.cancel();
        closed();
    });
}

}  // namespace frogjump::server
