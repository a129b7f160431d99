/*
 * Runs the three callable functions directly on an InMemoryTree. CallFunction turns the data into
 * JSON and Dispatch picks a handler, which reads its arguments through the protocol helpers before
 * it writes anything. Tree values cannot be edited in place, so a handler copies the player's
 * record, changes the copy and stores it whole. Refusals travel inside as CallError and leave as
 * BackendError.
 */
#include "platform/hosted/memory/InMemoryFunctions.h"

#include "platform/hosted/BackendError.h"
#include "platform/hosted/ValueJson.h"
#include "protocol/CallError.h"
#include "protocol/FunctionArguments.h"

namespace frogjump::platform {
namespace {

using protocol::Status;

[[noreturn]] void Refuse(Status status, const std::string& message) {
    throw protocol::CallError(status, message);
}

// The caller's record, or a new one with zero amounts.
Value::Map PlayerOrNew(const InMemoryTree& tree, const User& caller) {
    // Get gives null for a missing path, so a first call needs no separate existence test. The map
    // is returned as a copy: changes to it reach the tree only through Set.
    const Value& stored = tree.Get({"users", caller.userId});
    if (!stored.IsNull()) {
        return stored.AsMap();
    }
    return {{"displayName", caller.displayName},
            {"avatarUrl", caller.photoUrl},
            {"balance", 0},
            {"contribution", 0}};
}

// With a total of 100, a stored contribution of 20 and an amount of 30, the total becomes 130, the
// contribution 50 and the balance 0, and a log entry of 30 is added. Both sums are made before the
// first Set, so a refusal in either leaves all three places unchanged.
Value Contribute(InMemoryTree& tree, const protocol::Json& data, const User& caller,
                 std::int64_t now) {
    std::int64_t amount = protocol::ReadAmount(data);
    protocol::CheckOwnRecord(data, caller.userId);
    const Value& stored = tree.Get({"totalSeconds"});
    if (!stored.IsNull() && stored.GetKind() != Value::Kind::Integer) {
        Refuse(Status::Internal, "\"/totalSeconds\" does not hold an integer");
    }
    std::int64_t total =
        protocol::AddSeconds(stored.IsNull() ? 0 : stored.AsInt64(), amount, "the shared counter");
    Value::Map player = PlayerOrNew(tree, caller);
    player["contribution"] =
        protocol::AddSeconds(player["contribution"].AsInt64(), amount, "the player's contribution");
    player["balance"] = 0;
    tree.Set({"totalSeconds"}, total);
    tree.Set({"users", caller.userId}, std::move(player));
    tree.Set({"contributions", tree.NewKey("contributions")},
             Value::Map{{"uid", caller.userId}, {"contribution", amount}, {"at", now}});
    return total;
}

Value UpdateBalance(InMemoryTree& tree, const protocol::Json& data, const User& caller) {
    std::int64_t balance = protocol::ReadAmount(data);
    protocol::CheckOwnRecord(data, caller.userId);
    Value::Map player = PlayerOrNew(tree, caller);
    // Replaces the balance and does not add to it: 40 stored and 15 sent gives 15. The other
    // fields survive because the whole record was copied first.
    player["balance"] = balance;
    tree.Set({"users", caller.userId}, std::move(player));
    return balance;
}

Value AddMessage(InMemoryTree& tree, const protocol::Json& data, const User& caller,
                 std::int64_t now) {
    std::string text = protocol::ReadMessageText(data);
    tree.Set({"messages", tree.NewKey("messages")},
             Value::Map{{"uid", caller.userId}, {"text", text}, {"at", now}});
    return Value::Map{{"text", text}};
}

Value Dispatch(InMemoryTree& tree, std::string_view name, const protocol::Json& data,
               const User& caller, std::int64_t nowMilliseconds) {
    protocol::CheckCall(name, data);
    if (name == "contribute") {
        return Contribute(tree, data, caller, nowMilliseconds);
    }
    if (name == "updateBalance") {
        return UpdateBalance(tree, data, caller);
    }
    // Every name but the two above ends here, so this relies on CheckCall having thrown for
    // unknown ones.
    return AddMessage(tree, data, caller, nowMilliseconds);
}

}  // namespace

Value CallFunction(InMemoryTree& tree, std::string_view name, const Value& data, const User& caller,
                   std::int64_t nowMilliseconds) {
    try {
        return Dispatch(tree, name, ToJson(data), caller, nowMilliseconds);
    } catch (const protocol::CallError& refusal) {
        throw BackendError(refusal.status, refusal.what());
    }
}

}  // namespace frogjump::platform
