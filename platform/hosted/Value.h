#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace frogjump::platform {

// A value read from or sent to the hosted backend: nothing, a boolean, a signed 64-bit
// integer, a floating-point number, a string or a map from string keys to values. The kinds
// never blur: an integer is not a number, 1.0 is not an integer, "5" is not either.
class Value {
  public:
    using Map = std::map<std::string, Value>;
    enum class Kind { Null, Boolean, Integer, Number, String, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : _value(value) {}
    Value(int value) : _value(std::int64_t{value}) {}
    Value(std::int64_t value) : _value(value) {}
    Value(double value) : _value(value) {}
    Value(const char* value) : _value(std::string(value)) {}
    Value(std::string value) : _value(std::move(value)) {}
    Value(Map value) : _value(std::move(value)) {}

    Kind GetKind() const { return static_cast<Kind>(_value.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }
    // "null", "boolean", "integer", "floating-point number", "string" or "map".
    std::string_view TypeName() const;

    // Strict readers: each throws ValueConversionError unless the value is of its kind.
    bool AsBool() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    const std::string& AsString() const;
    const Map& AsMap() const;

    // The child under `key` of a map; throws ValueConversionError for another kind or a key
    // that is not there.
    const Value& At(const std::string& key) const;

    bool operator==(const Value& other) const = default;

  private:
    template <class T>
    const T& Get(Kind wanted) const;

    std::variant<std::monostate, bool, std::int64_t, double, std::string, Map> _value;
};

std::string_view KindName(Value::Kind kind);

// A value of one kind read as another.
class ValueConversionError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace frogjump::platform
