/*
 * Turns a failed or unsuitable read into a JSON refusal, or into nothing when no reply is due.
 * BadRequestAnswer sorts the parser's error by kind, the specific cases before the general 400,
 * and VersionAnswer checks a request that did parse; both share one 505 reply.
 */
#include "server/http/BadRequest.h"

#include <fmt/format.h>

#include "protocol/Paths.h"

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;
using protocol::Status;

ApiReply Refusal(unsigned status, std::string_view message) {
    return {status, protocol::ErrorBody(Status::InvalidArgument, message)};
}

ApiReply UnsupportedVersion() {
    return Refusal(505, "only HTTP/1.0 and HTTP/1.1 are spoken here");
}

}  // namespace

std::optional<ApiReply> BadRequestAnswer(const boost::beast::error_code& error,
                                         const HttpRequest& partial) {
    // Comparing categories separates Beast's HTTP parse errors from socket errors and timeouts,
    // which get no answer. The two codes named here are in the HTTP category too, but mean that
    // the peer closed the stream.
    if (error.category() != http::make_error_code(http::error::bad_method).category() ||
        error == http::error::end_of_stream || error == http::error::partial_message) {
        return std::nullopt;
    }
    if (error == http::error::body_limit) {
        return Refusal(
            413, fmt::format("the request body is larger than {} bytes", protocol::MAX_BODY_BYTES));
    }
    if (error == http::error::header_limit) {
        // The parser fills in the target once it has read the whole request line.
        if (partial.target().empty()) {
            return Refusal(414, fmt::format("the request line is longer than {} bytes",
                                            protocol::MAX_HEADER_BYTES));
        }
        return Refusal(431, fmt::format("the request header is larger than {} bytes",
                                        protocol::MAX_HEADER_BYTES));
    }
    if (error == http::error::bad_version) {
        return UnsupportedVersion();
    }
    return Refusal(400,
                   fmt::format("the request is not well-formed HTTP/1.1: {}", error.message()));
}

// Beast packs the version as major times ten plus minor, so HTTP/1.1 reads as 11.
std::optional<ApiReply> VersionAnswer(const HttpRequest& request) {
    if (request.version() == 10 || request.version() == 11) {
        return std::nullopt;
    }
    return UnsupportedVersion();
}

}  // namespace frogjump::server
