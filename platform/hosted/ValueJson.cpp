/*
 * Translates values to JSON and back by recursing through maps. Writing switches on the kind;
 * reading tests the JSON type and throws for what a Value cannot hold.
 */
#include "platform/hosted/ValueJson.h"

#include <fmt/format.h>

namespace frogjump::platform {

protocol::Json ToJson(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Null:
            return nullptr;
        case Value::Kind::Boolean:
            return value.AsBool();
        case Value::Kind::Integer:
            return value.AsInt64();
        case Value::Kind::Number:
            return value.AsDouble();
        case Value::Kind::String:
            return value.AsString();
        case Value::Kind::Map: {
            protocol::Json object = protocol::Json::object();
            for (const auto& [key, child] : value.AsMap()) {
                object[key] = ToJson(child);
            }
            return object;
        }
    }
    return nullptr;
}

namespace {

// `depth` counts the maps around this value: 0 at the top, one more for each map entered.
Value FromJsonAt(const protocol::Json& json, int depth) {
    if (json.is_null()) {
        return {};
    }
    if (json.is_boolean()) {
        return json.get<bool>();
    }
    // Must come before is_number, which is also true for floating-point numbers: 1.5 would
    // otherwise be read as an integer.
    if (json.is_number_float()) {
        return json.get<double>();
    }
    if (json.is_number()) {
        auto integer = protocol::AsInt64(json);
        if (!integer) {
            throw ValueConversionError("an integer past the signed 64-bit range");
        }
        return *integer;
    }
    if (json.is_string()) {
        return json.get<std::string>();
    }
    if (json.is_object()) {
        // Maps at depths 0 to MAX_JSON_DEPTH - 1 pass; one more level is refused, even if empty.
        if (depth >= protocol::MAX_JSON_DEPTH) {
            throw ValueConversionError(
                fmt::format("maps nested deeper than {} levels", protocol::MAX_JSON_DEPTH));
        }
        Value::Map map;
        for (const auto& [key, child] : json.items()) {
            // A null child stays in the map as a Null value under its key.
            map.emplace(key, FromJsonAt(child, depth + 1));
        }
        return map;
    }
    throw ValueConversionError("a JSON list, which the tree never holds");
}

}  // namespace

Value FromJson(const protocol::Json& json) {
    return FromJsonAt(json, 0);
}

}  // namespace frogjump::platform
