/*
 * Turns a callable function's name and JSON data into a write that storage runs later. PrepareCall
 * checks the payload at once and returns a lambda owning its inputs; stored records are read only
 * when that lambda runs, so it works on the values current at that moment. Seconds claimed beyond
 * a player's stored balance are drawn from the earning allowance.
 */
#include "server/Functions.h"

#include "protocol/CallError.h"
#include "protocol/FunctionArguments.h"
#include "server/EarningAllowance.h"

namespace frogjump::server {
namespace {

using protocol::Json;
using protocol::Status;

[[noreturn]] void Refuse(Status status, const std::string& message) {
    throw protocol::CallError(status, message);
}

// Builds a new player in memory only; nothing is stored until the calling write puts the record. A
// stored player is returned as it is, without the session's name or photo.
PlayerRecord PlayerOrNew(TreeWriter& writer, const CallerRecord& caller) {
    if (std::optional<PlayerRecord> stored = writer.Player(caller.uid)) {
        return std::move(*stored);
    }
    return PlayerRecord{caller.uid, caller.displayName, caller.photoUrl, 0, 0};
}

WriteFunction Contribute(const Json& data, SharedSession caller, std::int64_t now) {
    std::int64_t amount = protocol::ReadAmount(data);
    protocol::CheckOwnRecord(data, caller->uid);
    return [amount, caller = std::move(caller), now](TreeWriter& writer) -> Json {
        auto stored = writer.Meta("totalSeconds");
        // A missing counter starts at zero, but a stored value that is no integer leaves `total`
        // empty and is refused rather than overwritten.
        auto total = stored ? protocol::AsInt64(*stored) : std::int64_t{0};
        if (!total) {
            Refuse(Status::Internal, "\"/totalSeconds\" does not hold an integer");
        }
        std::int64_t newTotal = protocol::AddSeconds(*total, amount, "the shared counter");
        PlayerRecord player = PlayerOrNew(writer, *caller);
        // The seconds given beyond the stored balance are the run's, not yet banked.
        if (amount > player.balance) {
            // With a balance of 40 and an amount of 100, 60 seconds are taken from the allowance.
            // A throw here undoes the whole write.
            SpendAllowance(writer, caller->uid, amount - player.balance, now);
        }
        player.contribution =
            protocol::AddSeconds(player.contribution, amount, "the player's contribution");
        player.balance = 0;
        writer.PutMeta("totalSeconds", newTotal);
        writer.PutPlayer(player);
        writer.AddContribution(caller->uid, amount, now);
        return newTotal;
    };
}

WriteFunction UpdateBalance(const Json& data, SharedSession caller, std::int64_t now) {
    std::int64_t balance = protocol::ReadAmount(data);
    protocol::CheckOwnRecord(data, caller->uid);
    return [balance, caller = std::move(caller), now](TreeWriter& writer) -> Json {
        PlayerRecord player = PlayerOrNew(writer, *caller);
        // Only a rise is charged: going from 40 to 100 spends 60, while sending the same balance
        // again spends nothing.
        if (balance > player.balance) {
            SpendAllowance(writer, caller->uid, balance - player.balance, now);
        }
        player.balance = balance;
        writer.PutPlayer(player);
        return balance;
    };
}

WriteFunction AddMessage(const Json& data, SharedSession caller, std::int64_t now) {
    std::string text = protocol::ReadMessageText(data);
    return [text = std::move(text), caller = std::move(caller), now](TreeWriter& writer) -> Json {
        writer.AddMessage(caller->uid, text, now);
        return {{"text", text}};
    };
}

}  // namespace

std::int64_t CallCost(std::string_view name, const Json& data) {
    auto text = data.find("text");
    if (name != "addMessage" || text == data.end() || !text->is_string()) {
        return 1;
    }
    // The size is in bytes and the division rounds down: 63 bytes cost 1 token, 64 cost 2 and 130
    // cost 3.
    return 1 + static_cast<std::int64_t>(text->get_ref<const std::string&>().size() /
                                         MESSAGE_BYTES_PER_TOKEN);
}

WriteFunction PrepareCall(std::string_view name, const Json& data, SharedSession caller,
                          std::int64_t nowMilliseconds) {
    protocol::CheckCall(name, data);
    if (name == "contribute") {
        return Contribute(data, std::move(caller), nowMilliseconds);
    }
    if (name == "updateBalance") {
        return UpdateBalance(data, std::move(caller), nowMilliseconds);
    }
    // CheckCall has thrown for unknown names, so only addMessage is left here.
    return AddMessage(data, std::move(caller), nowMilliseconds);
}

}  // namespace frogjump::server
