/*
 * Writes the given bytes unchanged to a loopback connection and parses what comes back as one HTTP
 * response, through a chain of connect, write and read handlers driven by one io_context.
 */
#include "tests/server/support/RawHttp.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace frogjump::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

RawAnswer SendRaw(std::uint16_t port, std::string_view bytes) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    // Set once, so connect, write and read share these 30 seconds.
    stream.expires_after(std::chrono::seconds(30));
    RawAnswer answer;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    stream.async_connect(
        {asio::ip::make_address("127.0.0.1"), port}, [&](const beast::error_code& error) {
            if (error) {
                return;
            }
            asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()),
                              [&](const beast::error_code&, std::size_t) {
                                  // Read even when the server stopped taking the request.
                                  http::async_read(stream, buffer, parser,
                                                   [](const beast::error_code&, std::size_t) {});
                              });
        });
    // Returns when the chain has ended, so the handlers' references to the locals stay valid.
    io.run();
    // A connection lost in the middle of the body still yields the status, the fields and the part
    // received; without a complete header the status stays 0.
    if (parser.is_header_done()) {
        const auto& response = parser.get();
        answer.status = response.result_int();
        for (const auto& field : response) {
            answer.fields[std::string(field.name_string())] = std::string(field.value());
        }
        answer.body = response.body();
    }
    return answer;
}

}  // namespace frogjump::server::testing
