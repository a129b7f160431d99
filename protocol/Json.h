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

// Lists and objects nest at most this deep in what ParseJson accepts, so that nothing that
// walks a value (copying, writing, converting) can run out of stack on outside input.
inline constexpr int MAX_JSON_DEPTH = 64;

// The parsed text, or nullopt when it is not valid JSON, not valid UTF-8 or nested deeper than
// MAX_JSON_DEPTH.
std::optional<Json> ParseJson(std::string_view text);

// Whether lists and objects in `text` nest deeper than `depth`. Looks only at brackets outside
// strings, so it answers for any text, JSON or not.
bool NestsDeeperThan(std::string_view text, int depth);

// The integer held by value, or nullopt when value is not an integer within signed 64 bits
// (a floating-point number such as 1.0 is not an integer).
std::optional<std::int64_t> AsInt64(const Json& value);

// The text of a value: integers exact, UTF-8 kept as is. Bytes that are not UTF-8 (a decoded
// request path quoted in a refusal, say) become U+FFFD, so that writing never fails.
std::string DumpJson(const Json& value);

// {"error": {"status": ..., "message": ...}}
Json ErrorBody(Status status, std::string_view message);

// The text of {"result": value}, as DumpJson writes it.
std::string ResultText(const Json& value);

}  // namespace frogjump::protocol
