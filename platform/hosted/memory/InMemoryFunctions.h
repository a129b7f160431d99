#pragma once

#include <cstdint>
#include <string_view>

#include "platform/hosted/User.h"
#include "platform/hosted/Value.h"
#include "platform/hosted/memory/InMemoryTree.h"

namespace frogjump::platform {

// The callable functions of the in-memory backend, under the rules of frogjump-server:
// "contribute" and "updateBalance" take a whole "value" >= 0 and the caller's own "testUid";
// "addMessage" a "text" of at most 1000 characters and a boolean "push". A refusal throws
// BackendError and leaves the tree as it was. The server's earning allowance is not applied
// here: unit tests name the amounts they need.
Value CallFunction(InMemoryTree& tree, std::string_view name, const Value& data, const User& caller,
                   std::int64_t nowMilliseconds);

}  // namespace frogjump::platform
