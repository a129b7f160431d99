#include "platform/hosted/memory/InMemoryFunctions.h"

#include <fmt/format.h>

#include "platform/hosted/BackendError.h"
#include "protocol/Paths.h"

namespace frogjump::platform {
namespace {

using protocol::Status;

[[noreturn]] void Refuse(Status status, const std::string& message) {
    throw BackendError(status, message);
}

const Value& Field(const Value& data, const char* name) {
    const Value::Map& map = data.AsMap();
    auto found = map.find(name);
    if (found == map.end()) {
        Refuse(Status::InvalidArgument, fmt::format("\"{}\" is missing", name));
    }
    return found->second;
}

std::int64_t Amount(const Value& data) {
    const Value& amount = Field(data, "value");
    if (amount.GetKind() != Value::Kind::Integer) {
        Refuse(Status::InvalidArgument, "\"value\" must be a whole number of seconds");
    }
    if (amount.AsInt64() < 0) {
        Refuse(Status::InvalidArgument, "\"value\" must not be negative");
    }
    return amount.AsInt64();
}

void CheckOwnRecord(const Value& data, const User& caller) {
    const Value& testUid = Field(data, "testUid");
    if (testUid.GetKind() != Value::Kind::String) {
        Refuse(Status::InvalidArgument, "\"testUid\" must be a string");
    }
    if (testUid.AsString() != caller.userId) {
        Refuse(Status::PermissionDenied, "a player may change only their own record");
    }
}

std::int64_t Sum(std::int64_t a, std::int64_t b, const char* what) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        Refuse(Status::InvalidArgument, fmt::format("{} would overflow 64 bits", what));
    }
    return sum;
}

// The caller's record, or a new one with zero amounts.
Value::Map PlayerOrNew(const InMemoryTree& tree, const User& caller) {
    const Value& stored = tree.Get({"users", caller.userId});
    if (!stored.IsNull()) {
        return stored.AsMap();
    }
    return {{"displayName", caller.displayName},
            {"avatarUrl", caller.photoUrl},
            {"balance", 0},
            {"contribution", 0}};
}

Value Contribute(InMemoryTree& tree, const Value& data, const User& caller, std::int64_t now) {
    std::int64_t amount = Amount(data);
    CheckOwnRecord(data, caller);
    const Value& stored = tree.Get({"totalSeconds"});
    if (!stored.IsNull() && stored.GetKind() != Value::Kind::Integer) {
        Refuse(Status::Internal, "\"/totalSeconds\" does not hold an integer");
    }
    std::int64_t total = Sum(stored.IsNull() ? 0 : stored.AsInt64(), amount, "the shared counter");
    Value::Map player = PlayerOrNew(tree, caller);
    player["contribution"] =
        Sum(player["contribution"].AsInt64(), amount, "the player's contribution");
    player["balance"] = 0;
    tree.Set({"totalSeconds"}, total);
    tree.Set({"users", caller.userId}, std::move(player));
    tree.Set({"contributions", tree.NewKey("contributions")},
             Value::Map{{"uid", caller.userId}, {"contribution", amount}, {"at", now}});
    return total;
}

Value UpdateBalance(InMemoryTree& tree, const Value& data, const User& caller) {
    std::int64_t balance = Amount(data);
    CheckOwnRecord(data, caller);
    Value::Map player = PlayerOrNew(tree, caller);
    player["balance"] = balance;
    tree.Set({"users", caller.userId}, std::move(player));
    return balance;
}

std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char byte : text) {
        count += (byte & 0xC0) != 0x80;
    }
    return count;
}

Value AddMessage(InMemoryTree& tree, const Value& data, const User& caller, std::int64_t now) {
    const Value& text = Field(data, "text");
    if (text.GetKind() != Value::Kind::String) {
        Refuse(Status::InvalidArgument, "\"text\" must be a string");
    }
    if (CodePoints(text.AsString()) > protocol::MAX_MESSAGE_CHARACTERS) {
        Refuse(Status::InvalidArgument, fmt::format("\"text\" is longer than {} characters",
                                                    protocol::MAX_MESSAGE_CHARACTERS));
    }
    if (Field(data, "push").GetKind() != Value::Kind::Boolean) {
        Refuse(Status::InvalidArgument, "\"push\" must be a boolean");
    }
    tree.Set({"messages", tree.NewKey("messages")},
             Value::Map{{"uid", caller.userId}, {"text", text}, {"at", now}});
    return Value::Map{{"text", text}};
}

}  // namespace

Value CallFunction(InMemoryTree& tree, std::string_view name, const Value& data, const User& caller,
                   std::int64_t nowMilliseconds) {
    if (name != "contribute" && name != "updateBalance" && name != "addMessage") {
        Refuse(Status::NotFound, fmt::format("there is no function \"{}\"", name));
    }
    if (data.GetKind() != Value::Kind::Map) {
        Refuse(Status::InvalidArgument, "\"data\" must be an object");
    }
    if (name == "contribute") {
        return Contribute(tree, data, caller, nowMilliseconds);
    }
    if (name == "updateBalance") {
        return UpdateBalance(tree, data, caller);
    }
    return AddMessage(tree, data, caller, nowMilliseconds);
}

}  // namespace frogjump::platform
