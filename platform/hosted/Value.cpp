/*
 * Implements the strict readers of a value. Each names the kind it wants to one shared check,
 * which returns a reference into the variant or throws an error naming both kinds; nothing is
 * converted, so 5 read as a double fails.
 */
#include "platform/hosted/Value.h"

#include <fmt/format.h>

namespace frogjump::platform {

std::string_view KindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Boolean:
            return "boolean";
        case Value::Kind::Integer:
            return "integer";
        case Value::Kind::Number:
            return "floating-point number";
        case Value::Kind::String:
            return "string";
        case Value::Kind::Map:
            return "map";
    }
    return "unknown";
}

std::string_view Value::TypeName() const {
    return KindName(GetKind());
}

// `wanted` and T must denote the same alternative. GetKind casts the variant's index, so Kind and
// the variant must list their alternatives in the same order.
template <class T>
const T& Value::Get(Kind wanted) const {
    if (GetKind() != wanted) {
        throw ValueConversionError(
            fmt::format("expected {}, found {}", KindName(wanted), TypeName()));
    }
    return std::get<T>(_value);
}

bool Value::AsBool() const {
    return Get<bool>(Kind::Boolean);
}

std::int64_t Value::AsInt64() const {
    return Get<std::int64_t>(Kind::Integer);
}

double Value::AsDouble() const {
    return Get<double>(Kind::Number);
}

const std::string& Value::AsString() const {
    return Get<std::string>(Kind::String);
}

const Value::Map& Value::AsMap() const {
    return Get<Map>(Kind::Map);
}

// The result refers into this value's own map, so it must not outlive that entry.
const Value& Value::At(const std::string& key) const {
    const Map& map = AsMap();
    auto found = map.find(key);
    if (found == map.end()) {
        throw ValueConversionError(fmt::format("the map has no \"{}\"", key));
    }
    return found->second;
}

}  // namespace frogjump::platform
