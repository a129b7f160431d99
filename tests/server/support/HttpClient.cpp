/*
 * Gives tests blocking HTTP calls and event-stream reads built on asynchronous operations, each
 * run on the calling thread under a timeout, with errors turned into exceptions. HttpClient's
 * request methods all end in Send, which opens a connection when there is none and reuses it until
 * an answer says it will not be kept alive. EventStream has its own connection and keeps bytes
 * read beyond the current event for the next call. SignUp chains three posts to get a player's
 * session.
 */
#include "tests/server/support/HttpClient.h"

#include <fmt/format.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <cctype>
#include <stdexcept>

namespace frogjump::server::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using protocol::Json;

// Applies to each step, not the whole call: connecting, sending and receiving may take 30 seconds
// each, 90 in all.
constexpr auto TIMEOUT = std::chrono::seconds(30);

asio::ip::tcp::endpoint Loopback(std::uint16_t port) {
    return {asio::ip::make_address("127.0.0.1"), port};
}

// Runs one asynchronous operation to its end or until the timeout, whichever comes first.
template <typename Start>
beast::error_code RunBounded(asio::io_context& io, beast::tcp_stream& stream,
                             std::chrono::milliseconds timeout, Start start) {
    beast::error_code result = asio::error::would_block;
    stream.expires_after(timeout);
    // The variadic parameter lets one handler serve connects, which report only an error, and
    // reads and writes, which also report a byte count. Capturing `result` by reference holds
    // because run() returns only after the handler has run; on a timeout the stream cancels the
    // operation, which then completes with the timeout error.
    start([&result](const beast::error_code& error, auto&&...) { result = error; });
    // A context that ran out of work counts as stopped; without the restart the next run() would
    // return at once and leave would_block as the result.
    io.restart();
    io.run();
    return result;
}

void Check(const beast::error_code& error, const char* what) {
    if (error) {
        throw std::runtime_error(std::string(what) + ": " + error.message());
    }
}

}  // namespace

HttpClient::HttpClient(std::uint16_t port) : _port(port) {}

void HttpClient::Connect() {
    _stream.emplace(_io);
    // Bytes left over from an earlier connection would otherwise be parsed as the start of the new
    // one's first answer.
    _buffer.clear();
    Check(RunBounded(_io, *_stream, TIMEOUT,
                     [&](auto done) { _stream->async_connect(Loopback(_port), done); }),
          "connect");
}

HttpAnswer HttpClient::Send(http::request<http::string_body>& request) {
    request.version(11);
    request.set(http::field::host, "127.0.0.1");
    request.keep_alive(true);
    request.prepare_payload();
    if (!_stream) {
        Connect();
    }
    Check(RunBounded(_io, *_stream, TIMEOUT,
                     [&](auto done) { http::async_write(*_stream, request, done); }),
          "send");
    http::response<http::string_body> response;
    Check(RunBounded(_io, *_stream, TIMEOUT,
                     [&](auto done) { http::async_read(*_stream, _buffer, response, done); }),
          "receive");
    // Dropped before the body is parsed, so that the next Send reconnects even if this answer
    // turns out not to be JSON. The status is not judged here; refusals come back to the caller
    // like other answers.
    if (!response.keep_alive()) {
        _stream.reset();
    }
    auto body = protocol::ParseJson(response.body());
    if (!body) {
        throw std::runtime_error("the answer is not JSON: " + response.body());
    }
    return {response.result_int(), *body, std::string(response[http::field::retry_after])};
}

HttpAnswer HttpClient::Get(const std::string& target) {
    http::request<http::string_body> request(http::verb::get, target, 11);
    return Send(request);
}

HttpAnswer HttpClient::PostText(const std::string& target, const std::string& body,
                                const std::string& bearer, const std::string& idempotencyKey) {
    http::request<http::string_body> request(http::verb::post, target, 11);
    request.set(http::field::content_type, "application/json");
    if (!bearer.empty()) {
        request.set(http::field::authorization, "Bearer " + bearer);
    }
    if (!idempotencyKey.empty()) {
        request.set("Idempotency-Key", idempotencyKey);
    }
    request.body() = body;
    return Send(request);
}

HttpAnswer HttpClient::Post(const std::string& target, const Json& body,
                            const std::string& bearer) {
    return PostText(target, protocol::DumpJson(body), bearer);
}

HttpAnswer HttpClient::Call(const std::string& function, const Json& data,
                            const std::string& sessionToken, const std::string& idempotencyKey) {
    // The arguments travel under "data": {"value": 5} is sent as {"data": {"value": 5}}.
    return PostText("/v1/functions/" + function, protocol::DumpJson(Json{{"data", data}}),
                    sessionToken, idempotencyKey);
}

EventStream::EventStream(std::uint16_t port, const std::string& target) : _stream(_io) {
    Check(RunBounded(_io, _stream, TIMEOUT,
                     [&](auto done) { _stream.async_connect(Loopback(port), done); }),
          "connect");
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::accept, "text/event-stream");
    Check(RunBounded(_io, _stream, TIMEOUT,
                     [&](auto done) { http::async_write(_stream, request, done); }),
          "send");
    Check(RunBounded(_io, _stream, TIMEOUT,
                     [&](auto done) {
                         asio::async_read_until(_stream, asio::dynamic_buffer(_pending), "\r\n\r\n",
                                                done);
                     }),
          "receive");
    auto end = _pending.find("\r\n\r\n");
    std::string head = _pending.substr(0, end);
    // The read may have taken in more than the head; what follows the blank line is already the
    // start of the events and stays in _pending.
    _pending.erase(0, end + 4);
    // WatchTest relies on this exception to retry a refused watch until there is room.
    if (head.find(" 200 ") == std::string::npos) {
        throw std::runtime_error("the watch was refused: " + head + _pending);
    }
}

std::optional<Json> EventStream::NextValue(std::chrono::milliseconds timeout) {
    for (;;) {
        // Whole events already in _pending are served before the socket is read, as one read can
        // bring several. The timeout bounds each read, so a keep-alive starts it afresh.
        auto end = _pending.find("\n\n");
        if (end != std::string::npos) {
            std::string event = _pending.substr(0, end);
            _pending.erase(0, end + 2);
            auto data = event.find("data: ");
            if (event.starts_with("event: put") && data != std::string::npos) {
                auto parsed = protocol::ParseJson(event.substr(data + 6));
                if (!parsed) {
                    throw std::runtime_error("bad event data: " + event);
                }
                // A payload of {"data": 5} yields 5. A null value comes back as a Json null, which
                // differs from nullopt, the sign that no value came.
                return (*parsed)["data"];
            }
            continue;  // a keep-alive comment
        }
        beast::error_code error = RunBounded(_io, _stream, timeout, [&](auto done) {
            asio::async_read_until(_stream, asio::dynamic_buffer(_pending), "\n\n", done);
        });
        if (error) {
            // A timeout leaves the flag false, so a test can tell a silent stream from one that
            // closed or failed.
            _ended = error != beast::error::timeout;
            return std::nullopt;  // timed out (the stream is closed then) or ended
        }
    }
}

TestPlayer SignUp(HttpClient& client, const std::string& displayName) {
    std::string photoPath;
    // Percent-encodes the name byte by byte: "A b" becomes "A%20b". The unsigned type matters,
    // since isalnum is undefined for negative values.
    for (unsigned char c : displayName) {
        photoPath +=
            std::isalnum(c) ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    }
    // Each post needs a token from the one before: the refresh token buys an ID token, and that
    // buys the session. Only the last status is checked; a missing field in an earlier answer
    // makes at() throw.
    HttpAnswer account = client.Post(
        "/v1/idp/accounts",
        {{"displayName", displayName}, {"photoUrl", "https://avatars.example.com/" + photoPath}});
    HttpAnswer token = client.Post(
        "/v1/idp/token",
        {{"refreshToken", account.body.at("refreshToken")}, {"audience", "frogjump-local"}});
    HttpAnswer signIn =
        client.Post("/v1/auth/signInWithIdToken", {{"idToken", token.body.at("idToken")}});
    if (signIn.status != 200) {
        throw std::runtime_error("sign-in failed: " + signIn.body.dump());
    }
    return {signIn.body.at("uid"), signIn.body.at("sessionToken")};
}

}  // namespace frogjump::server::testing
