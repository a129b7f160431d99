// Load tool for frogjump-server, against a release build on loopback:
//   1. durable "contribute" calls per second over 64 connections, with p50/p99 latency;
//   2. the top-50 ranking among 1,000,000 players, p50/p99;
//   3. one counter change fanned out to 10,000 watchers: time until the last has it, and the
//      server's memory per idle watcher.
// usage: bench_server_load [--cpus 0,1] [--seconds 10] [--players 1000000] [--watchers 10000]
// --cpus pins the server (not this tool) to those CPUs; the tool runs on the others.
#include <fmt/format.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "bench/server/Latencies.h"
#include "bench/server/WatchFanout.h"
#include "server/Server.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::bench {
namespace {

using Clock = std::chrono::steady_clock;
using server::testing::HttpClient;
using server::testing::ServerProcess;
using server::testing::TempDir;
using server::testing::TestPlayer;

constexpr int CONNECTIONS = 64;
constexpr long MAX_CALLS = 5'000'000;  // bounds the load whatever the duration
constexpr int RANKING_READS = 5000;

struct Options {
    std::vector<int> serverCpus;
    int seconds = 10;
    int players = 1'000'000;
    int watchers = 10'000;
};

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--cpus") {
            std::stringstream list(value);
            for (std::string cpu; std::getline(list, cpu, ',');) {
                options.serverCpus.push_back(std::stoi(cpu));
            }
        } else if (name == "--seconds") {
            options.seconds = std::stoi(value);
        } else if (name == "--players") {
            options.players = std::stoi(value);
        } else if (name == "--watchers") {
            options.watchers = std::stoi(value);
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    return options;
}

void SetAffinity(const std::vector<int>& cpus, bool others) {
    if (cpus.empty()) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        bool listed = std::find(cpus.begin(), cpus.end(), cpu) != cpus.end();
        if (listed != others) {
            CPU_SET(cpu, &set);
        }
    }
    sched_setaffinity(0, sizeof(set), &set);
}

// The server inherits the affinity of this process at the fork.
std::unique_ptr<ServerProcess> StartServer(const Options& options, const TempDir& data) {
    SetAffinity(options.serverCpus, false);
    // One address plays every client here, so its limits are lifted.
    auto server = std::make_unique<ServerProcess>(
        data.Path(),
        std::vector<std::string>{"--max-watchers-per-client", "1000000", "--sign-in-burst",
                                 "1000000", "--account-burst", "1000000"});
    SetAffinity(options.serverCpus, true);
    return server;
}

void MeasureContribute(const Options& options) {
    TempDir data;
    auto server = StartServer(options, data);
    HttpClient setup(server->Port());
    std::vector<TestPlayer> players;
    for (int i = 0; i < CONNECTIONS; ++i) {
        players.push_back(server::testing::SignUp(setup, fmt::format("load{}", i)));
    }
    std::atomic<long> calls = 0;
    std::atomic<long> failures = 0;
    std::vector<std::vector<Duration>> latencies(CONNECTIONS);
    auto end = Clock::now() + std::chrono::seconds(options.seconds);
    Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < CONNECTIONS; ++i) {
        threads.emplace_back([&, i] {
            HttpClient client(server->Port());
            while (Clock::now() < end && calls++ < MAX_CALLS) {
                auto before = Clock::now();
                auto answer = client.Call("contribute", {{"value", 1}, {"testUid", players[i].uid}},
                                          players[i].sessionToken);
                latencies[i].push_back(Clock::now() - before);
                failures += answer.status != 200;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<Duration> all;
    for (auto& samples : latencies) {
        all.insert(all.end(), samples.begin(), samples.end());
    }
    auto total = setup.Get("/v1/db/totalSeconds").body;
    fmt::print(
        "contribute: {} calls in {:.1f} s over {} connections = {:.0f} calls/s, "
        "p50 {:.2f} ms, p99 {:.2f} ms, failures {}, counter {}\n",
        all.size(), elapsed, CONNECTIONS, static_cast<double>(all.size()) / elapsed,
        Percentile(all, 0.5), Percentile(all, 0.99), failures.load(), total.dump());
}

void SeedPlayers(const TempDir& data, int count) {
    auto storage = server::OpenStorage(data.Path(), std::nullopt);
    std::mt19937_64 random(7);
    server::WriteAndWait(*storage, [&](server::TreeWriter& writer) {
        for (int i = 0; i < count; ++i) {
            writer.PutPlayer({fmt::format("player{:07d}", i), fmt::format("Player {}", i), "",
                              static_cast<std::int64_t>(random() % 1'000'000),
                              static_cast<std::int64_t>(random() % 10'000'000)});
        }
        return protocol::Json();
    });
    storage->Close();
}

void MeasureRanking(const Options& options) {
    TempDir data;
    auto seedStart = Clock::now();
    SeedPlayers(data, options.players);
    fmt::print("ranking: seeded {} players in {:.1f} s\n", options.players,
               std::chrono::duration<double>(Clock::now() - seedStart).count());
    auto server = StartServer(options, data);
    HttpClient client(server->Port());
    for (const char* child : {"contribution", "balance"}) {
        std::vector<Duration> samples;
        std::size_t rows = 0;
        for (int i = 0; i < RANKING_READS; ++i) {
            auto before = Clock::now();
            auto answer = client.Get(fmt::format("/v1/db/users?orderBy={}&limitToLast=50", child));
            samples.push_back(Clock::now() - before);
            rows = answer.body.size();
        }
        fmt::print("ranking by {}: top {} of {} players, {} reads, p50 {:.2f} ms, p99 {:.2f} ms\n",
                   child, rows, options.players, RANKING_READS, Percentile(samples, 0.5),
                   Percentile(samples, 0.99));
    }
}

void MeasureWatchers(const Options& options) {
    TempDir data;
    auto server = StartServer(options, data);
    FanoutResult result = MeasureFanout(server->Port(), server->Pid(), options.watchers);
    fmt::print(
        "fan-out: {} watchers, last received after {:.1f} ms (median {:.1f} ms), "
        "missed {}, {:.0f} bytes of server memory per idle watcher\n",
        result.watchers, result.lastReceivedMs, result.medianReceivedMs, result.missed,
        result.bytesPerIdleWatcher);
}

// Each watcher holds a socket, so take all the descriptors the system allows.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace
}  // namespace frogjump::bench

int main(int argc, char** argv) {
    using namespace frogjump::bench;
    try {
        Options options = Parse(argc, argv);
        RaiseDescriptorLimit();
        MeasureContribute(options);
        MeasureRanking(options);
        MeasureWatchers(options);
        return 0;
    } catch (const std::exception& error) {
        fmt::print(stderr, "bench_server_load: {}\n", error.what());
        return 1;
    }
}
