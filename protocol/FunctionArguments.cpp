/*
 * Checks the data of a function call field by field and throws CallError at the first broken rule,
 * so a value that is returned has passed its checks. CheckCall belongs first, since the other
 * readers take for granted that the data is an object.
 */
#include "protocol/FunctionArguments.h"

#include <fmt/format.h>

#include "protocol/CallError.h"
#include "protocol/Paths.h"

namespace frogjump::protocol {

namespace {

[[noreturn]] void Refuse(Status status, const std::string& message) {
    throw CallError(status, message);
}

// The result refers into `data` and lives no longer than it does. On data that is not an object,
// find gives end(), so the field is reported as missing.
const Json& Field(const Json& data, const char* name) {
    auto found = data.find(name);
    if (found == data.end()) {
        Refuse(Status::InvalidArgument, fmt::format("\"{}\" is missing", name));
    }
    return *found;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), one per code point in well-formed
// UTF-8: C3 A9 is two bytes but counts as 1.
std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char byte : text) {
        count += (byte & 0xC0) != 0x80;
    }
    return count;
}

}  // namespace

void CheckCall(std::string_view name, const Json& data) {
    // The name is checked before the data, so an unknown function is NotFound whatever was sent
    // with it.
    if (name != "contribute" && name != "updateBalance" && name != "addMessage") {
        Refuse(Status::NotFound, fmt::format("there is no function \"{}\"", name));
    }
    if (!data.is_object()) {
        Refuse(Status::InvalidArgument, "\"data\" must be an object");
    }
}

std::int64_t ReadAmount(const Json& data) {
    // AsInt64 also turns down 1.0 and integers above 2^63 - 1, which get the same refusal as text.
    auto amount = AsInt64(Field(data, "value"));
    if (!amount) {
        Refuse(Status::InvalidArgument, "\"value\" must be a whole number of seconds");
    }
    if (*amount < 0) {
        Refuse(Status::InvalidArgument, "\"value\" must not be negative");
    }
    return *amount;
}

void CheckOwnRecord(const Json& data, const std::string& callerUid) {
    const Json& testUid = Field(data, "testUid");
    if (!testUid.is_string()) {
        Refuse(Status::InvalidArgument, "\"testUid\" must be a string");
    }
    // Compared as text: comparing the value with a string would make a value of the string.
    if (testUid.get_ref<const std::string&>() != callerUid) {
        Refuse(Status::PermissionDenied, "a player may change only their own record");
    }
}

std::string ReadMessageText(const Json& data) {
    const Json& text = Field(data, "text");
    if (!text.is_string()) {
        Refuse(Status::InvalidArgument, "\"text\" must be a string");
    }
    if (CodePoints(text.get<std::string>()) > MAX_MESSAGE_CHARACTERS) {
        Refuse(Status::InvalidArgument,
               fmt::format("\"text\" is longer than {} characters", MAX_MESSAGE_CHARACTERS));
    }
    // Only the presence and type of "push" are checked; its value is not returned.
    if (!Field(data, "push").is_boolean()) {
        Refuse(Status::InvalidArgument, "\"push\" must be a boolean");
    }
    return text.get<std::string>();
}

std::int64_t AddSeconds(std::int64_t a, std::int64_t b, const char* what) {
    std::int64_t sum = 0;
    // The builtin reports a sum that does not fit without the undefined behaviour of signed
    // overflow: 2^63 - 1 plus 1 is refused.
    if (__builtin_add_overflow(a, b, &sum)) {
        Refuse(Status::InvalidArgument, fmt::format("{} would overflow 64 bits", what));
    }
    return sum;
}

}  // namespace frogjump::protocol
