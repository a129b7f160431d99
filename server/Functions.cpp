#include "server/Functions.h"

#include <fmt/format.h>

#include "protocol/Paths.h"
#include "server/CallError.h"

namespace frogjump::server {
namespace {

using protocol::Json;
using protocol::Status;

[[noreturn]] void Refuse(Status status, const std::string& message) {
    throw CallError(status, message);
}

const Json& Field(const Json& data, const char* name) {
    auto found = data.find(name);
    if (found == data.end()) {
        Refuse(Status::InvalidArgument, fmt::format("\"{}\" is missing", name));
    }
    return *found;
}

std::int64_t Amount(const Json& data) {
    auto amount = protocol::AsInt64(Field(data, "value"));
    if (!amount) {
        Refuse(Status::InvalidArgument, "\"value\" must be a whole number of seconds");
    }
    if (*amount < 0) {
        Refuse(Status::InvalidArgument, "\"value\" must not be negative");
    }
    return *amount;
}

void CheckOwnRecord(const Json& data, const SessionRecord& caller) {
    const Json& testUid = Field(data, "testUid");
    if (!testUid.is_string()) {
        Refuse(Status::InvalidArgument, "\"testUid\" must be a string");
    }
    if (testUid != caller.uid) {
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

PlayerRecord PlayerOrNew(TreeWriter& writer, const SessionRecord& caller) {
    return writer.Player(caller.uid)
        .value_or(PlayerRecord{caller.uid, caller.displayName, caller.photoUrl, 0, 0});
}

WriteFunction Contribute(const Json& data, const SessionRecord& caller, std::int64_t now) {
    std::int64_t amount = Amount(data);
    CheckOwnRecord(data, caller);
    return [amount, caller, now](TreeWriter& writer) -> Json {
        auto stored = writer.Meta("totalSeconds");
        auto total = stored ? protocol::AsInt64(*stored) : std::int64_t{0};
        if (!total) {
            Refuse(Status::Internal, "\"/totalSeconds\" does not hold an integer");
        }
        std::int64_t newTotal = Sum(*total, amount, "the shared counter");
        PlayerRecord player = PlayerOrNew(writer, caller);
        player.contribution = Sum(player.contribution, amount, "the player's contribution");
        player.balance = 0;
        writer.PutMeta("totalSeconds", newTotal);
        writer.PutPlayer(player);
        writer.AddContribution(caller.uid, amount, now);
        return newTotal;
    };
}

WriteFunction UpdateBalance(const Json& data, const SessionRecord& caller) {
    std::int64_t balance = Amount(data);
    CheckOwnRecord(data, caller);
    return [balance, caller](TreeWriter& writer) -> Json {
        PlayerRecord player = PlayerOrNew(writer, caller);
        player.balance = balance;
        writer.PutPlayer(player);
        return balance;
    };
}

std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char byte : text) {
        count += (byte & 0xC0) != 0x80;
    }
    return count;
}

WriteFunction AddMessage(const Json& data, const SessionRecord& caller, std::int64_t now) {
    const Json& text = Field(data, "text");
    if (!text.is_string()) {
        Refuse(Status::InvalidArgument, "\"text\" must be a string");
    }
    if (CodePoints(text.get<std::string>()) > protocol::MAX_MESSAGE_CHARACTERS) {
        Refuse(Status::InvalidArgument, fmt::format("\"text\" is longer than {} characters",
                                                    protocol::MAX_MESSAGE_CHARACTERS));
    }
    if (!Field(data, "push").is_boolean()) {
        Refuse(Status::InvalidArgument, "\"push\" must be a boolean");
    }
    return [text = text.get<std::string>(), caller, now](TreeWriter& writer) -> Json {
        writer.AddMessage(caller.uid, text, now);
        return {{"text", text}};
    };
}

}  // namespace

WriteFunction PrepareCall(std::string_view name, const Json& data, const SessionRecord& caller,
                          std::int64_t nowMilliseconds) {
    if (name != "contribute" && name != "updateBalance" && name != "addMessage") {
        Refuse(Status::NotFound, fmt::format("there is no function \"{}\"", name));
    }
    if (!data.is_object()) {
        Refuse(Status::InvalidArgument, "\"data\" must be an object");
    }
    if (name == "contribute") {
        return Contribute(data, caller, nowMilliseconds);
    }
    if (name == "updateBalance") {
        return UpdateBalance(data, caller);
    }
    return AddMessage(data, caller, nowMilliseconds);
}

}  // namespace frogjump::server
