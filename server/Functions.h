#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/Json.h"
#include "server/storage/Records.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Checks a call of a callable function and returns the write that carries it out; the write
// throws protocol::CallError when the stored data refuse it (an overflow), undoing everything.
// Throws protocol::CallError for an unknown function or a malformed payload.
// What a call costs of its caller's rate limits: one token, and for a message one more per
// MESSAGE_BYTES_PER_TOKEN bytes of its text, so that the disk a player may fill in a day does not
// grow with the length of what they send. Malformed data costs one: it is refused anyway.
inline constexpr std::size_t MESSAGE_BYTES_PER_TOKEN = 64;
std::int64_t CallCost(std::string_view name, const protocol::Json& data);

WriteFunction PrepareCall(std::string_view name, const protocol::Json& data, SharedSession caller,
                          std::int64_t nowMilliseconds);

}  // namespace frogjump::server
