// The SQLite writer's CPU per "contribute", without HTTP: the calls the server queues (checked
// session, earning allowance, counter) run through the storage in groups of a given size, and
// the plain writer of the same statements runs with the same group size in the same run as its
// anchor. `bench_sqlite_writer --group N --seconds S`, pinned with taskset.
#include <fmt/format.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "bench/server/GroupedSqliteWriter.h"
#include "commandline/ParseArguments.h"
#include "server/Functions.h"
#include "server/Server.h"
#include "server/auth/Sessions.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::bench {
namespace {

using Clock = std::chrono::steady_clock;
using protocol::Json;
using server::CallerRecord;
using server::Sessions;
using server::SharedSession;

// Enough players that none runs out of seconds to give within a run.
constexpr int PLAYERS = 512;

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Player {
    std::string tokenHash;
    SharedSession session;
};

std::vector<Player> SignInPlayers(server::Storage& storage) {
    std::vector<Player> players;
    std::int64_t expiresAt = NowMilliseconds() / 1000 + Sessions::LIFETIME_SECONDS;
    for (int i = 0; i < PLAYERS; ++i) {
        std::string uid = fmt::format("player{}", i);
        players.push_back(
            {Sessions::HashOf("token of " + uid),
             std::make_shared<const CallerRecord>(CallerRecord{{uid, expiresAt}, uid, ""})});
    }
    server::WriteAndWait(storage, [&](server::TreeWriter& writer) {
        for (const Player& player : players) {
            writer.PutSession(player.tokenHash, *player.session);
        }
        return Json();
    });
    return players;
}

// A call as the server queues it: one second given by `player`.
server::WriteFunction Contribute(const Player& player) {
    std::int64_t now = NowMilliseconds();
    Json data = {{"value", 1}, {"testUid", player.session->uid}};
    return Sessions::Checked(server::PrepareCall("contribute", data, player.session, now),
                             player.tokenHash, player.session, now / 1000);
}

struct StorageResult {
    long calls = 0;
    long refused = 0;
    double seconds = 0;
    double writerCpuSeconds = 0;
};

// Each group is queued while the writer waits on a write that holds it, so that it runs as one
// transaction of `group` calls; the holding write changes nothing and so commits nothing.
StorageResult RunStorage(server::Storage& storage, const std::vector<Player>& players, int group,
                         std::chrono::seconds duration) {
    StorageResult result;
    double driverBefore = CpuSeconds(RUSAGE_THREAD);
    double processBefore = CpuSeconds(RUSAGE_SELF);
    auto start = Clock::now();
    while (Clock::now() - start < duration) {
        std::promise<void> open;
        storage.Write(
            [gate = open.get_future().share()](server::TreeWriter&) {
                gate.wait();
                return Json();
            },
            [](server::WriteOutcome) {});
        std::vector<std::future<server::WriteOutcome>> outcomes;
        for (int i = 0; i < group; ++i) {
            auto done = std::make_shared<std::promise<server::WriteOutcome>>();
            outcomes.push_back(done->get_future());
            const Player& player = players[static_cast<std::size_t>(result.calls % PLAYERS)];
            storage.Write(Contribute(player), [done](server::WriteOutcome outcome) {
                done->set_value(std::move(outcome));
            });
            ++result.calls;
        }
        open.set_value();
        for (auto& outcome : outcomes) {
            result.refused += std::holds_alternative<protocol::CallError>(outcome.get()) ? 1 : 0;
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double driver = CpuSeconds(RUSAGE_THREAD) - driverBefore;
    result.writerCpuSeconds = CpuSeconds(RUSAGE_SELF) - processBefore - driver;
    return result;
}

}  // namespace
}  // namespace frogjump::bench

int main(int argc, char** argv) {
    using namespace frogjump;
    CLI::App app{
        "bench_sqlite_writer: the SQLite writer's CPU per contribute without HTTP, against a plain "
        "writer of the same statements with the same group size in the same run"};
    int group = 28;
    int seconds = 5;
    app.add_option("--group", group,
                   "calls per group (the server groups about 28 at 64 "
                   "connections)")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--seconds", seconds, "length of each of the two runs")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600));
    if (auto status = frogjump::commandline::ParseArguments(app, argc, argv)) {
        return *status;
    }
    auto duration = std::chrono::seconds(seconds);
    std::atomic<bool> stop = false;
    server::testing::TempDir storageDir;
    auto storage = server::OpenStorage(storageDir.Path(), std::nullopt);
    auto players = bench::SignInPlayers(*storage);
    bench::StorageResult ours = bench::RunStorage(*storage, players, group, duration);
    storage->Close();
    server::testing::TempDir anchorDir;
    bench::GroupedWriterResult anchor =
        bench::RunGroupedSqliteWriter(anchorDir.Path(), {}, bench::PLAYERS, group, duration, stop);
    double oursPerCall = ours.writerCpuSeconds / static_cast<double>(ours.calls) * 1e6;
    double anchorPerCall = anchor.cpuSeconds / static_cast<double>(anchor.calls) * 1e6;
    fmt::print(
        "storage: {} calls in groups of {} ({} refused), {:.0f} calls/s, {:.1f} us of CPU "
        "per call\n",
        ours.calls, group, ours.refused, static_cast<double>(ours.calls) / ours.seconds,
        oursPerCall);
    fmt::print(
        "anchor: a plain SQLite writer, groups of {}: {:.0f} calls/s, {:.1f} us of CPU per "
        "call\n",
        group, anchor.CallsPerSecond(), anchorPerCall);
    fmt::print("writer CPU per call {:.1f} us, {:.2f} x the anchor's\n", oursPerCall,
               oursPerCall / anchorPerCall);
    return ours.refused == 0 ? 0 : 1;
}
