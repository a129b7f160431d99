/*
 * Turns the server's limits into command-line options. Each option is bound to a field of the
 * caller's ServerLimits, so parsing writes straight into that object and a field without an option
 * on the command line keeps its value.
 */
#include "server/ServerLimits.h"

#include <CLI/CLI.hpp>

#include "commandline/WholeNumberAtLeast.h"

namespace frogjump::server {
namespace {

// CLI11 keeps a reference to the field, so the limits must outlive parsing. The default shown in
// the help is the field's value at this moment; set defaults before calling. The lower bound of 1
// matters to the rate limiter, which divides by the rate per minute.
void AddLimit(CLI::App& app, const char* name, std::int64_t& field, const char* what) {
    app.add_option(name, field, what)
        ->type_name("N")
        ->capture_default_str()
        ->check(commandline::WholeNumberAtLeast(1))
        ->group("Limits");
}

}  // namespace

void AddLimitOptions(CLI::App& app, ServerLimits& limits) {
    // The options for a rate come in pairs: the rate per minute refills the bucket and the burst
    // is its size. With 60 a minute and a burst of 10, ten go through at once, then one a second.
    AddLimit(app, "--sign-ins-per-minute", limits.signIn.perMinute,
             "sign-ins a client address may make a minute");
    AddLimit(app, "--sign-in-burst", limits.signIn.burst,
             "sign-ins a client address may make at once");
    AddLimit(app, "--accounts-per-minute", limits.newAccounts.perMinute,
             "development accounts a client address may create a minute");
    AddLimit(app, "--account-burst", limits.newAccounts.burst,
             "development accounts a client address may create at once");
    AddLimit(app, "--failed-sign-ins-per-minute", limits.failedSignIns.perMinute,
             "sign-ins refused for a bad token a client address may make a minute");
    AddLimit(app, "--failed-sign-in-burst", limits.failedSignIns.burst,
             "sign-ins refused for a bad token a client address may make at once");
    AddLimit(app, "--player-calls-per-minute", limits.playerCalls.perMinute,
             "function calls a player may make a minute (a long message counts as several)");
    AddLimit(app, "--player-call-burst", limits.playerCalls.burst,
             "function calls a player may make at once");
    // Counted by address rather than by player, so players behind one address share it.
    AddLimit(app, "--calls-per-minute", limits.addressCalls.perMinute,
             "function calls a client address may make a minute");
    AddLimit(app, "--call-burst", limits.addressCalls.burst,
             "function calls a client address may make at once");
    AddLimit(app, "--reads-per-minute", limits.addressReads.perMinute,
             "reads a client address may make a minute (one more per 50 rows read)");
    AddLimit(app, "--read-burst", limits.addressReads.burst,
             "reads a client address may make at once");
    AddLimit(app, "--player-keys-per-minute", limits.playerKeys.perMinute,
             "new Idempotency-Keys a player may store a minute (each is kept 48 h)");
    AddLimit(app, "--player-key-burst", limits.playerKeys.burst,
             "new Idempotency-Keys a player may store at once");
    AddLimit(app, "--idle-timeout-seconds", limits.idleSeconds,
             "seconds a connection may wait between requests, or leave an answer unread, "
             "before it is closed");
    AddLimit(app, "--max-connections-per-client", limits.connectionsPerClient,
             "connections one client address may hold, watches included");
    AddLimit(app, "--first-request-timeout-seconds", limits.firstRequestSeconds,
             "seconds a new connection may take to send its first request");
    // One budget for all connections together, unlike the allowance per watcher below.
    AddLimit(app, "--max-unsent-bytes", limits.unsentBytes,
             "bytes of answers all connections together may leave unread; past it slow "
             "readers are dropped");
    // Topics count queries, not watches: ten watches of the same query use one topic.
    AddLimit(app, "--max-watch-topics", limits.watch.topics, "distinct queries watched at once");
    AddLimit(app, "--max-watch-topics-per-client", limits.watch.topicsPerClient,
             "distinct queries one client address may watch");
    // RunServer may lower this to fit the file descriptors: of 1024 it reserves 102, which leaves
    // at most 922 watches.
    AddLimit(app, "--max-watchers", limits.watch.watchers, "live watches open at once");
    AddLimit(app, "--max-watchers-per-client", limits.watch.watchersPerClient,
             "live watches one client address may hold");
    AddLimit(app, "--watch-unsent-limit", limits.watch.unsentBytes,
             "bytes a watcher may fall behind before it is dropped");
    // In milliseconds, while the timeouts above are in seconds.
    AddLimit(app, "--watch-event-interval-ms", limits.watch.eventIntervalMs,
             "least time between two events of one watch; changes in between are sent as one");
}

}  // namespace frogjump::server
