#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Status.h"

namespace frogjump::protocol {

// Values cross the wire as JSON. Integers are exact signed 64-bit numbers: nlohmann keeps
// integers apart from floating-point numbers, and AsInt64 accepts only an integer that fits.
using Json = nlohmann::json;

// The parsed text, or nullopt when it is not valid JSON (or not valid UTF-8).
std::optional<Json> ParseJson(std::string_view text);

// The integer held by value, or nullopt when value is not an integer within signed 64 bits
// (a floating-point number such as 1.0 is not an integer).
std::optional<std::int64_t> AsInt64(const Json& value);

// The text of a value: integers exact, UTF-8 kept as is.
std::string DumpJson(const Json& value);

// {"error": {"status": ..., "message": ...}}
Json ErrorBody(Status status, std::string_view message);

}  // namespace frogjump::protocol
