#pragma once

#include <cstddef>
#include <cstdint>

namespace CLI {
class App;
}

namespace frogjump::server {

// A token bucket: a client may spend `burst` at once, and gains `perMinute` a minute.
struct Rate {
    std::int64_t perMinute;
    std::int64_t burst;
};

struct WatchLimits {
    std::int64_t topics = 2000;  // distinct queries watched at once
    std::int64_t topicsPerClient = 20;
    std::int64_t watchers = 50000;          // lowered further to what the descriptor limit allows
    std::int64_t watchersPerClient = 1000;  // many players may share one address
    // A watcher that falls this far behind its events is dropped as a slow consumer.
    std::int64_t unsentBytes = 1024 * 1024;
    // Changes of a watched value coming faster than this are sent as one event, the latest. The
    // counter's display ticks every frame and eases each step over half a second, so one step a
    // second looks smooth; each event is a write to every watcher, the fan-out's whole cost.
    std::int64_t eventIntervalMs = 1000;
};

// What one client address may cost the server, and the server in total. Every field is a
// setting of frogjump-server.
struct ServerLimits {
    // A school or a carrier may put many players behind one address, so these allow a crowd
    // while keeping one address from filling the session table.
    Rate signIn{60, 60};
    Rate newAccounts{20, 60};
    // Sign-ins refused for a bad token, apart from the others: junk from an address never keeps
    // its honest players from signing in.
    Rate failedSignIns{60, 60};
    // Function calls of one player. The burst covers the earning allowance's whole hour given one
    // second a call and the rate its refill, so that a call that earns is only ever stopped by the
    // allowance; the bucket stops the calls that earn nothing (and cost disk all the same). A
    // message costs more the longer it is (CallCost).
    Rate playerCalls{180, 4000};
    // Function calls from one address, at the same cost: a crowd of players at one address, but
    // not the unbounded number of accounts one address can sign in over a day.
    Rate addressCalls{6000, 6000};
    // Reads from one address: one token a read and more for its rows (ReadCost), so
    // that a client reading whole collections cannot take the storage from everyone's calls.
    Rate addressReads{6000, 6000};
    // New Idempotency-Keys one player may store: each is kept for two days, so at most
    // burst + 2 days of the rate are stored for a player at once.
    Rate playerKeys{6, 2000};
    // A connection that asks nothing more, or leaves its answer unread, this long is closed.
    std::int64_t idleSeconds = 30;
    // Every connection of one address, watches included: room for a crowd of players behind
    // one address (as many as may watch from it), never for all the descriptors.
    std::int64_t connectionsPerClient = 1200;
    // A new connection whose first request has not arrived whole by then is closed.
    std::int64_t firstRequestSeconds = 10;
    // The answers of all connections waiting for slow readers; past it, the reader whose answer
    // would go over is dropped.
    std::int64_t unsentBytes = 128 * 1024 * 1024;
    WatchLimits watch;
};

// One option per limit, such as --max-watchers N, each setting its field of `limits`.
void AddLimitOptions(CLI::App& app, ServerLimits& limits);

}  // namespace frogjump::server
