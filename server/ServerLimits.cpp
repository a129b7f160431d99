#include "server/ServerLimits.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace frogjump::server {
namespace {

struct LimitOption {
    std::string_view name;
    std::int64_t& (*field)(ServerLimits& limits);
    std::string_view what;
};

const std::array<LimitOption, 24> OPTIONS{
    {{"--sign-ins-per-minute", [](ServerLimits& l) -> auto& {return l.signIn.perMinute;
}  // namespace
, "sign-ins a client address may make a minute"
}  // namespace frogjump::server
, {"--sign-in-burst", [](ServerLimits& l) -> auto& {return l.signIn.burst;
}
, "sign-ins a client address may make at once"
}
, {"--accounts-per-minute", [](ServerLimits& l) -> auto& {return l.newAccounts.perMinute;
}
, "development accounts a client address may create a minute"
}
, {"--account-burst", [](ServerLimits& l) -> auto& {return l.newAccounts.burst;
}
, "development accounts a client address may create at once"
}
, {"--failed-sign-ins-per-minute", [](ServerLimits& l) -> auto& {return l.failedSignIns.perMinute;
}
, "sign-ins refused for a bad token a client address may make a minute"
}
, {"--failed-sign-in-burst", [](ServerLimits& l) -> auto& {return l.failedSignIns.burst;
}
, "sign-ins refused for a bad token a client address may make at once"
}
, {"--player-calls-per-minute", [](ServerLimits& l) -> auto& {return l.playerCalls.perMinute;
}
, "function calls a player may make a minute (a long message counts as several)"
}
, {"--player-call-burst", [](ServerLimits& l) -> auto& {return l.playerCalls.burst;
}
, "function calls a player may make at once"
}
, {"--calls-per-minute", [](ServerLimits& l) -> auto& {return l.addressCalls.perMinute;
}
, "function calls a client address may make a minute"
}
, {"--call-burst", [](ServerLimits& l) -> auto& {return l.addressCalls.burst;
}
, "function calls a client address may make at once"
}
, {"--reads-per-minute", [](ServerLimits& l) -> auto& {return l.addressReads.perMinute;
}
, "reads a client address may make a minute (one more per 50 rows read)"
}
, {"--read-burst", [](ServerLimits& l) -> auto& {return l.addressReads.burst;
}
, "reads a client address may make at once"
}
, {"--player-keys-per-minute", [](ServerLimits& l) -> auto& {return l.playerKeys.perMinute;
}
, "new Idempotency-Keys a player may store a minute (each is kept 48 h)"
}
, {"--player-key-burst", [](ServerLimits& l) -> auto& {return l.playerKeys.burst;
}
, "new Idempotency-Keys a player may store at once"
}
, {"--idle-timeout-seconds", [](ServerLimits& l) -> auto& {return l.idleSeconds;
}
, "seconds a connection may wait between requests, or leave an answer unread, before it is closed"
}
, {"--max-connections-per-client", [](ServerLimits& l) -> auto& {return l.connectionsPerClient;
}
, "connections one client address may hold, watches included"
}
, {"--first-request-timeout-seconds", [](ServerLimits& l) -> auto& {return l.firstRequestSeconds;
}
, "seconds a new connection may take to send its first request"
}
, {"--max-unsent-bytes", [](ServerLimits& l) -> auto& {return l.unsentBytes;
}
, "bytes of answers all connections together may leave unread; past it slow readers are dropped"
}
, {"--max-watch-topics", [](ServerLimits& l) -> auto& {return l.watch.topics;
}
, "distinct queries watched at once"
}
, {"--max-watch-topics-per-client", [](ServerLimits& l) -> auto& {return l.watch.topicsPerClient;
}
, "distinct queries one client address may watch"
}
, {"--max-watchers", [](ServerLimits& l) -> auto& {return l.watch.watchers;
}
, "live watches open at once"
}
, {"--max-watchers-per-client", [](ServerLimits& l) -> auto& {return l.watch.watchersPerClient;
}
, "live watches one client address may hold"
}
, {"--watch-unsent-limit", [](ServerLimits& l) -> auto& {return l.watch.unsentBytes;
}
, "bytes a watcher may fall behind before it is dropped"
}
, {"--watch-event-interval-ms", [](ServerLimits& l) -> auto& {return l.watch.eventIntervalMs;
}
, "least time between two events of one watch; changes in between are sent as one"
}
,
}
}
;

const LimitOption* Find(std::string_view option) {
    auto found = std::find_if(OPTIONS.begin(), OPTIONS.end(),
                              [&](const LimitOption& entry) { return entry.name == option; });
    return found == OPTIONS.end() ? nullptr : &*found;
}

}  // namespace

bool IsLimitOption(std::string_view option) {
    return Find(option) != nullptr;
}

void SetLimitOption(ServerLimits& limits, std::string_view option, std::int64_t value) {
    Find(option)->field(limits) = value;
}

std::string LimitOptionsUsage() {
    ServerLimits defaults;
    std::string usage;
    for (const LimitOption& entry : OPTIONS) {
        usage += fmt::format("  {:<36}{} (default {})\n", fmt::format("{} N", entry.name),
                             entry.what, entry.field(defaults));
    }
    return usage;
}

}  // namespace frogjump::server
