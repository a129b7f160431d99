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

const std::array<LimitOption, 14> OPTIONS{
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
