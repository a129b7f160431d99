#pragma once

#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <memory>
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
    // An answer kept for many connections, which goes out in place of `head` and `body`.
    std::shared_ptr<const EncodedAnswer> shared = {};

    std::array<boost::asio::const_buffer, 2> Buffers() const {
        const EncodedAnswer& sent = shared ? *shared : *this;
        return {boost::asio::buffer(sent.head), boost::asio::buffer(sent.body)};
    }
    std::size_t Size() const {
        const EncodedAnswer& sent = shared ? *shared : *this;
        return sent.head.size() + sent.body.size();
    }
};

// With `fields` after Content-Type. Content-Length counts `body` even when `headOnly` (the
// answer to a HEAD) leaves it out; `keepAlive` false adds "Connection: close".
EncodedAnswer EncodeAnswer(unsigned status, std::string_view mediaType,
                           const std::vector<std::pair<std::string, std::string>>& fields,
                           std::string body, bool keepAlive, bool headOnly);
// A kept-alive answer made to close its connection after it, or to leave its body out (the
// answer to a HEAD): a copy, which kept answers need only for these.
EncodedAnswer Reshaped(const EncodedAnswer& kept, bool keepAlive, bool headOnly);
// 304: the client's copy, which `etag` names, is still the answer.
EncodedAnswer NotModified(std::string_view etag, bool keepAlive);
// A response built with Beast (a static file), its payload already prepared.
EncodedAnswer EncodeAnswer(boost::beast::http::response<boost::beast::http::string_body> response,
                           bool headOnly);

}  // namespace frogjump::server
