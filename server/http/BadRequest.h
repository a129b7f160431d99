#pragma once

#include <boost/beast/core/error.hpp>
#include <optional>

#include "server/Api.h"

namespace frogjump::server {

// The answer to a request that could not be read as HTTP/1.x: 400, 413, 414, 431 or 505 with
// a JSON error. nullopt when there is nobody to answer: the peer left or timed out.
// `partial` is what the parser made of the request before it stopped.
std::optional<ApiReply> BadRequestAnswer(const boost::beast::error_code& error,
                                         const HttpRequest& partial);

// 505 for a request of another HTTP version than 1.0 or 1.1, else nullopt.
std::optional<ApiReply> VersionAnswer(const HttpRequest& request);

}  // namespace frogjump::server
