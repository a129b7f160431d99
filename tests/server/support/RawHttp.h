#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "protocol/Json.h"

namespace frogjump::server::testing {

struct RawAnswer {
    unsigned status = 0;  // 0: the connection closed without an answer
    std::map<std::string, std::string> fields;
    std::string body;
};

// Sends `bytes` as they are on a new loopback connection and reads one HTTP answer (bounded).
// For requests no well-behaved client would send.
RawAnswer SendRaw(std::uint16_t port, std::string_view bytes);

}  // namespace frogjump::server::testing
