#pragma once

#include "platform/hosted/Value.h"
#include "protocol/Json.h"

namespace frogjump::platform {

// Values cross the wire as JSON: integers stay integers, numbers with a fraction or exponent
// are floating-point numbers, JSON null is nothing.
protocol::Json ToJson(const Value& value);

// Throws ValueConversionError for what the tree never holds: lists, integers past the signed
// 64-bit range and maps nested deeper than protocol::MAX_JSON_DEPTH.
Value FromJson(const protocol::Json& json);

}  // namespace frogjump::platform
