// The client a request names through a trusted proxy: bytes off the wire are read as an HTTP
// request like a connection does, and its forwarding fields are read as the server reads them.
// A peer that is no proxy is always the client itself.
#include <boost/beast/http.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/http/TrustedProxies.h"

namespace {

namespace http = boost::beast::http;
using namespace frogjump::server;

const TrustedProxies& Proxies() {
    static const TrustedProxies proxies(
        {ParseAddressBlock("10.0.0.0/8"), ParseAddressBlock("2001:db8::/32")});
    return proxies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t lineEnd = bytes.find('\n');
    if (lineEnd != std::string_view::npos) {
        try {
            ParseAddressBlock(bytes.substr(0, lineEnd));
        } catch (const std::invalid_argument&) {
        }
    }
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(data, size), error);
    const auto& request = parser.get();
    Proxies().ClientOf(boost::asio::ip::make_address("10.1.2.3"), request);
    Proxies().ClientOf(boost::asio::ip::make_address("2001:db8::7"), request);
    auto stranger = boost::asio::ip::make_address("203.0.113.9");
    if (Proxies().ClientOf(stranger, request) != stranger) {
        std::abort();  // a forwarding field believed from a peer that is no proxy
    }
    return 0;
}
