#include "protocol/Json.h"

#include <limits>

namespace frogjump::protocol {

std::optional<Json> ParseJson(std::string_view text) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> AsInt64(const Json& value) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

std::string DumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::strict);
}

Json ErrorBody(Status status, std::string_view message) {
    return Json{{"error", {{"status", StatusName(status)}, {"message", message}}}};
}

}  // namespace frogjump::protocol
