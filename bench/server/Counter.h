#pragma once

#include <cstdint>
#include <optional>

#include "protocol/Json.h"

namespace frogjump::bench {

// The value of "/totalSeconds" as the server sends it: null until the first contribution, then
// an integer; nothing for anything else.
inline std::optional<std::int64_t> CounterValue(const protocol::Json& value) {
    return value.is_null() ? std::int64_t{0} : protocol::AsInt64(value);
}

}  // namespace frogjump::bench
