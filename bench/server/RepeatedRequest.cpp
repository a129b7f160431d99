/*
 * Sends one prepared HTTP request repeatedly over a blocking socket and parses each answer. Send
 * connects when there is no socket, writes the request and reads until the parser has a whole
 * answer. The socket and the unparsed bytes belong together: any failure drops both, so the next
 * Send starts on a new connection.
 */
#include "bench/server/RepeatedRequest.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/http.hpp>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "bench/server/SourceAddresses.h"

namespace frogjump::bench {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// Applies to each single wait on the socket, not to a whole call.
constexpr timeval TIMEOUT{30, 0};
constexpr std::size_t READ_CHUNK = 16 * 1024;

// Reads errno, so it must come directly after the system call that failed.
[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(fmt::format("{}: {}", what, std::strerror(errno)));
}

}  // namespace

RepeatedRequest::RepeatedRequest(std::uint16_t port, std::string request, std::size_t source)
    : _port(port), _request(std::move(request)), _source(source) {}

RepeatedRequest::~RepeatedRequest() {
    Close();
}

void RepeatedRequest::Close() {
    if (_socket >= 0) {
        ::close(_socket);
        _socket = -1;
    }
    // Bytes left from the old connection would otherwise be parsed as the start of the next
    // answer.
    _received.clear();
}

void RepeatedRequest::Connect() {
    // Kept in the member at once, so that when a later step throws, the Close in Send releases it.
    _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_socket < 0) {
        Fail("socket");
    }
    if (!BindToSource(_socket, _source)) {
        Fail("bind");
    }
    int one = 1;
    setsockopt(_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, &TIMEOUT, sizeof TIMEOUT);
    setsockopt(_socket, SOL_SOCKET, SO_SNDTIMEO, &TIMEOUT, sizeof TIMEOUT);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Fail("connect");
    }
}

void RepeatedRequest::SendAll() {
    for (std::size_t sent = 0; sent < _request.size();) {
        // send may take only part of the request: if 60 of 100 bytes went, the next round sends
        // the 40 from offset 60. MSG_NOSIGNAL turns a closed connection into an error instead of a
        // SIGPIPE that would end the process.
        ssize_t written =
            ::send(_socket, _request.data() + sent, _request.size() - sent, MSG_NOSIGNAL);
        if (written < 0) {
            Fail("send");
        }
        sent += static_cast<std::size_t>(written);
    }
}

Answer RepeatedRequest::ReadAnswer() {
    http::response_parser<http::string_body> parser;
    // Lets one put go on from the head into the body instead of stopping after the head.
    parser.eager(true);
    for (;;) {
        if (!_received.empty()) {
            beast::error_code error;
            std::size_t used =
                parser.put(boost::asio::buffer(_received.data(), _received.size()), error);
            // Only what the parser used is removed; an incomplete rest waits for more bytes, which
            // is why need_more is no failure.
            _received.erase(0, used);
            if (error && error != http::error::need_more) {
                throw std::runtime_error("the answer is not HTTP: " + error.message());
            }
            if (parser.is_done()) {
                break;
            }
        }
        char chunk[READ_CHUNK];
        ssize_t got = ::recv(_socket, chunk, sizeof chunk, 0);
        if (got == 0) {
            throw std::runtime_error("the server closed the connection");
        }
        if (got < 0) {
            Fail("receive");
        }
        _received.append(chunk, static_cast<std::size_t>(got));
    }
    http::response<http::string_body> response = parser.release();
    // The server will not take another request on this connection, so the next Send has to connect
    // anew.
    if (!response.keep_alive()) {
        Close();
    }
    return {response.result_int(), std::move(response.body())};
}

Answer RepeatedRequest::Send() {
    try {
        if (_socket < 0) {
            Connect();
        }
        SendAll();
        return ReadAnswer();
    } catch (...) {
        Close();
        throw;
    }
}

}  // namespace frogjump::bench
