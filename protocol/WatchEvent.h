#pragma once

#include <string>
#include <string_view>

#include "protocol/Json.h"

namespace frogjump::protocol {

// Server-Sent Events of a live watch. Each value of the watched path arrives whole as
//   event: put
//   data: {"path":"/","data":<value>}
// and a comment line keeps idle connections open.
std::string PutEvent(const Json& value);

// The last event of a watch the server can no longer answer, before it closes the stream:
//   event: cancel
//   data: {"error":{"status":...,"message":...}}
std::string CancelEvent(Status status, std::string_view message);

inline constexpr std::string_view KEEP_ALIVE_COMMENT = ": keep-alive\n\n";

}  // namespace frogjump::protocol
