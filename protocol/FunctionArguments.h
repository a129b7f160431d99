#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Json.h"

namespace frogjump::protocol {

// The rules every implementation of the callable functions applies to a call's data before it
// changes anything. Each check throws CallError with the status and message the client sees.

// The function exists and its data is an object.
void CheckCall(std::string_view name, const Json& data);
// "value": a whole, non-negative number of seconds.
std::int64_t ReadAmount(const Json& data);
// "testUid" names the caller: a player may change only their own record.
void CheckOwnRecord(const Json& data, const std::string& callerUid);
// "text" of at most MAX_MESSAGE_CHARACTERS characters, with a boolean "push".
std::string ReadMessageText(const Json& data);
// a + b, refused rather than wrapped past 64 bits; `what` names the sum in the message.
std::int64_t AddSeconds(std::int64_t a, std::int64_t b, const char* what);

}  // namespace frogjump::protocol
