#pragma once

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace frogjump::server {

// An HTTP/1.1 answer ready to send: its status line and header fields in one buffer, its body
// in another, so that it goes out in one write without a serializer walking it field by field.
struct EncodedAnswer {
    std::string head;
    std::string body;
    bool keepAlive = false;

    std::array<boost::asio::const_buffer, 2> Buffers() const {
        return {boost::asio::buffer(head), boost::asio::buffer(body)};
    }
};

// With `fields` after Content-Type. Content-Length counts `body` even when `headOnly` (the
// answer to a HEAD) leaves it out; `keepAlive` false adds "Connection: close".
EncodedAnswer EncodeAnswer(unsigned status, std::string_view mediaType,
                           const std::vector<std::pair<std::string, std::string>>& fields,
                           std::string body, bool keepAlive, bool headOnly);
// A response built with Beast (a static file), its payload already prepared.
EncodedAnswer EncodeAnswer(boost::beast::http::response<boost::beast::http::string_body> response,
                           bool headOnly);

}  // namespace frogjump::server
