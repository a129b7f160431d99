/*
 * Converts between JSON text and values, answering bad input with nullopt instead of a parser
 * exception. ParseJson scans the raw text for depth before the parser builds anything, and
 * ResultText and ErrorBody shape the two kinds of reply.
 */
#include "protocol/Json.h"

#include <fmt/format.h>

#include <limits>

namespace frogjump::protocol {

bool NestsDeeperThan(std::string_view text, int depth) {
    int open = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Stops at the first bracket past the limit: with depth 1, "[[1]]" returns true at its
            // second character.
            if (++open > depth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --open;
        }
    }
    return false;
}

std::optional<Json> ParseJson(std::string_view text) {
    if (NestsDeeperThan(text, MAX_JSON_DEPTH)) {
        return std::nullopt;
    }
    // The last argument turns parser exceptions off; bad text gives a discarded value instead.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> AsInt64(const Json& value) {
    // nlohmann parses non-negative integers as unsigned, and is_number_integer is true for those
    // as well, so this branch must come first; otherwise 2^63 would come out negative.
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
    // An indent of -1 keeps the text on one line, as PutEvent and CancelEvent need for their
    // single data line.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ResultText(const Json& value) {
    std::string text = R"({"result":)";
    // Most results are integers, written here without the serializer nlohmann sets up per dump.
    if (auto number = AsInt64(value)) {
        // The temporary format_int owns the digits and lasts until the end of this statement, long
        // enough for the append.
        text += fmt::format_int(*number).c_str();
    } else {
        text += DumpJson(value);
    }
    text += '}';
    return text;
}

Json ErrorBody(Status status, std::string_view message) {
    return Json{{"error", {{"status", StatusName(status)}, {"message", message}}}};
}

}  // namespace frogjump::protocol
