#pragma once

#include <cstdint>
#include <string_view>

#include "protocol/Json.h"
#include "server/storage/Records.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Checks a call of a callable function and returns the write that carries it out; the write
// throws protocol::CallError when the stored data refuse it (an overflow), undoing everything.
// Throws protocol::CallError for an unknown function or a malformed payload.
WriteFunction PrepareCall(std::string_view name, const protocol::Json& data, SharedSession caller,
                          std::int64_t nowMilliseconds);

}  // namespace frogjump::server
