#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/Json.h"

namespace frogjump::server::testing {

struct HttpAnswer {
    unsigned status = 0;
    protocol::Json body;
    std::string retryAfter = {};  // the Retry-After field, empty when there is none
};

// A blocking HTTP/1.1 client on one kept-alive loopback connection; every wait is bounded.
class HttpClient {
  public:
    explicit HttpClient(std::uint16_t port);

    HttpAnswer Get(const std::string& target);
    HttpAnswer Post(const std::string& target, const protocol::Json& body,
                    const std::string& bearer = "");
    HttpAnswer PostText(const std::string& target, const std::string& body,
                        const std::string& bearer = "", const std::string& idempotencyKey = "");
    // Calls a function with {"data": data} as the holder of the session token, with an
    // Idempotency-Key header unless the key is empty.
    HttpAnswer Call(const std::string& function, const protocol::Json& data,
                    const std::string& sessionToken, const std::string& idempotencyKey = "");

  private:
    HttpAnswer Send(boost::beast::http::request<boost::beast::http::string_body>& request);
    void Connect();

    std::uint16_t _port;
    boost::asio::io_context _io;
    std::optional<boost::beast::tcp_stream> _stream;
    boost::beast::flat_buffer _buffer;
};

// A live watch: reads the put events of a path.
class EventStream {
  public:
    EventStream(std::uint16_t port, const std::string& target);

    // The value of the next put event; nullopt when none arrives within `timeout` or the
    // stream ends.
    std::optional<protocol::Json> NextValue(std::chrono::milliseconds timeout);
    // Whether the server has closed the stream (rather than stayed silent).
    bool Ended() const { return _ended; }

  private:
    boost::asio::io_context _io;
    boost::beast::tcp_stream _stream;
    std::string _pending;
    bool _ended = false;
};

struct TestPlayer {
    std::string uid;
    std::string sessionToken;
};

// An account of the development identity provider, signed in to the backend.
TestPlayer SignUp(HttpClient& client, const std::string& displayName);

}  // namespace frogjump::server::testing
