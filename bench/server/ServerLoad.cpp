// Load tool for frogjump-server, against a release build on loopback: durable "contribute" calls
// over many connections while counter watchers are held open, then a check of the counter. With
// watchers, the load runs in rounds, each first without them (the run's anchor) and then with
// them, and the watchers' own cost is measured while one connection changes the counter at a
// slow pace.
// `bench_server_load --help` lists the options. Give the tool its CPUs with taskset and the
// server its own with --cpus; the tool keeps the CPUs it was started on.
#include <fmt/format.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "bench/server/ContributeLoad.h"
#include "bench/server/Counter.h"
#include "bench/server/CounterWatchers.h"
#include "bench/server/GroupedSqliteWriter.h"
#include "bench/server/Latencies.h"
#include "bench/server/RepeatedRequest.h"
#include "bench/server/ResidentMemory.h"
#include "commandline/ParseArguments.h"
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

constexpr int RANKING_READS = 5000;
constexpr auto SETTLE = std::chrono::milliseconds(500);
constexpr auto FINAL_VALUE_TIMEOUT = std::chrono::seconds(30);
constexpr int INTERRUPTED = 130;
constexpr auto WARM_UP_LENGTH = std::chrono::seconds(2);
// With watchers, the load runs in rounds of about this length, each without and then with them.
constexpr auto ROUND_LENGTH = std::chrono::seconds(2);
// The watchers' cost is measured while one connection changes the counter at this pace.
constexpr auto WATCH_COST_LENGTH = std::chrono::seconds(3);
constexpr auto WATCH_COST_INTERVAL = std::chrono::milliseconds(20);
// The SQLite load's anchor: a plain writer that commits this many calls at a time.
constexpr int ANCHOR_CALLS_PER_COMMIT = 100;
constexpr auto ANCHOR_LENGTH = std::chrono::seconds(3);
// A player may give an hour of seconds and little more, so the connections call as this many
// players at least, each connection as several in turn: enough for 100,000 calls/s through a
// run with watchers.
constexpr int FEWEST_PLAYERS = 512;

struct Options {
    int connections = 64;
    int watchers = 0;
    int seconds = 10;
    int intervalMs = 0;
    std::optional<std::string> postgresUrl;
    std::optional<int> eventIntervalMs;
    std::vector<int> serverCpus;
    int players = 0;
    int processes = 1;
};

// Set by SIGINT or SIGTERM: the load stops, the server stops and the data folder goes. A second
// signal ends the tool at once.
std::atomic<bool> interrupted = false;

void OnInterrupt(int) {
    interrupted = true;
}

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Each watcher holds a socket, so take all the descriptors the system allows.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Puts every thread of this tool on `cpus`.
void SetOwnAffinity(const cpu_set_t& cpus) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        sched_setaffinity(std::stoi(task.path().filename().string()), sizeof cpus, &cpus);
    }
}

// The CPUs of server process `index` of `options.processes`: an even share of --cpus, so that
// more processes scale out over more cores.
std::vector<int> ProcessCpus(const Options& options, int index) {
    auto share = options.serverCpus.size() / static_cast<std::size_t>(options.processes);
    auto first = options.serverCpus.begin() + static_cast<std::ptrdiff_t>(share * index);
    return {first, first + static_cast<std::ptrdiff_t>(share)};
}

// The server inherits the affinity of the thread that starts it, and so does the thread that
// reads its output: afterwards the whole tool goes back to the CPUs it was given.
std::unique_ptr<ServerProcess> StartServer(const Options& options, const TempDir& data,
                                           const std::vector<int>& cpus) {
    // One address plays every client here, so its limits are lifted.
    std::vector<std::string> arguments{"--max-watchers-per-client",
                                       "1000000",
                                       "--sign-in-burst",
                                       "1000000",
                                       "--account-burst",
                                       "1000000",
                                       "--calls-per-minute",
                                       "100000000",
                                       "--call-burst",
                                       "1000000",
                                       "--reads-per-minute",
                                       "100000000",
                                       "--read-burst",
                                       "1000000",
                                       "--max-connections-per-client",
                                       "1000000",
                                       "--metrics-listen",
                                       "127.0.0.1:0"};
    if (options.postgresUrl) {
        arguments.insert(arguments.end(), {"--postgres", *options.postgresUrl});
    }
    if (options.eventIntervalMs) {
        arguments.insert(arguments.end(),
                         {"--watch-event-interval-ms", std::to_string(*options.eventIntervalMs)});
    }
    if (cpus.empty()) {
        return std::make_unique<ServerProcess>(data.Path(), arguments);
    }
    cpu_set_t given;
    sched_getaffinity(0, sizeof given, &given);
    cpu_set_t server;
    CPU_ZERO(&server);
    for (int cpu : cpus) {
        CPU_SET(cpu, &server);
    }
    if (sched_setaffinity(0, sizeof server, &server) != 0) {
        throw std::runtime_error("the CPUs of --cpus are not available to this tool");
    }
    std::unique_ptr<ServerProcess> process;
    try {
        process = std::make_unique<ServerProcess>(data.Path(), arguments);
    } catch (...) {
        SetOwnAffinity(given);
        throw;
    }
    SetOwnAffinity(given);
    return process;
}

// User and system time the process has used, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, end with ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i) {
        fields >> field;
    }
    double user = 0;
    double system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// User and system time this tool has used, in seconds.
double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int OwnCores() {
    cpu_set_t own;
    sched_getaffinity(0, sizeof own, &own);
    return CPU_COUNT(&own);
}

std::int64_t ReadCounter(HttpClient& client) {
    server::testing::HttpAnswer answer;
    try {
        answer = client.Get("/v1/db/totalSeconds");
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("cannot read the counter: ") + error.what());
    }
    auto value = CounterValue(answer.body);
    if (answer.status != 200 || !value) {
        throw std::runtime_error("cannot read the counter: " + answer.body.dump());
    }
    return *value;
}

// The groups of writes the server has committed so far, from its metrics.
double CommitsSoFar(std::uint16_t metricsPort) {
    RepeatedRequest metrics(metricsPort, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    Answer answer = metrics.Send();
    std::smatch match;
    static const std::regex COMMITS("\nfrogjump_commits_total ([^\n]+)");
    if (answer.status != 200 || !std::regex_search(answer.body, match, COMMITS)) {
        throw std::runtime_error("the server's metrics do not count its commits");
    }
    return std::stod(match[1]);
}

void SeedPlayers(const Options& options, const TempDir& data) {
    auto storage = server::OpenStorage(data.Path(), options.postgresUrl);
    std::mt19937_64 random(7);
    server::WriteAndWait(*storage, [&](server::TreeWriter& writer) {
        for (int i = 0; i < options.players; ++i) {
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
    SeedPlayers(options, data);
    fmt::print("ranking: seeded {} players in {:.1f} s\n", options.players,
               std::chrono::duration<double>(Clock::now() - seedStart).count());
    auto server = StartServer(options, data, options.serverCpus);
    HttpClient client(server->Port());
    for (const char* child : {"contribution", "balance"}) {
        std::vector<Duration> samples;
        std::size_t rows = 0;
        for (int i = 0; i < RANKING_READS && !interrupted; ++i) {
            auto before = Clock::now();
            auto answer = client.Get(fmt::format("/v1/db/users?orderBy={}&limitToLast=50", child));
            samples.push_back(Clock::now() - before);
            rows = answer.body.size();
        }
        fmt::print("ranking by {}: top {} of {} players, {} reads, p50 {:.2f} ms, p99 {:.2f} ms\n",
                   child, rows, options.players, samples.size(), Percentile(samples, 0.5),
                   Percentile(samples, 0.99));
    }
}

std::vector<TestPlayer> SignUpPlayers(HttpClient& client, int count) {
    std::vector<TestPlayer> players;
    for (int i = 0; i < count && !interrupted; ++i) {
        players.push_back(server::testing::SignUp(client, fmt::format("load{}", i)));
    }
    return players;
}

// The calls are only counted once answered with a result, so the counter must have grown by
// exactly their seconds; each call that went unanswered may or may not have counted.
bool CheckCounter(std::int64_t before, std::int64_t after, const ContributeLoadResult& load) {
    std::int64_t grown = after - before;
    bool exact = grown >= load.acknowledgedSeconds &&
                 grown <= load.acknowledgedSeconds + load.transportErrors;
    fmt::print("counter: {} before, {} after: grew by {} for {} acknowledged seconds{}: {}\n",
               before, after, grown, load.acknowledgedSeconds,
               load.transportErrors > 0
                   ? fmt::format(" and {} unanswered calls", load.transportErrors)
                   : "",
               exact ? "right" : "WRONG");
    return exact;
}

// Every watcher must end up with the counter's final value.
bool CheckWatchers(const CounterWatchers& watchers, std::int64_t finalValue, long loadValues,
                   double loadSeconds, Clock::time_point loadEnd) {
    int holding = watchers.WaitForValue(finalValue, FINAL_VALUE_TIMEOUT, interrupted);
    double afterMs = std::chrono::duration<double, std::milli>(Clock::now() - loadEnd).count();
    int open = watchers.Open();
    fmt::print(
        "watchers: {} open, {:.1f} values per watcher per second during the load, {} of them "
        "had the final value {:.0f} ms after the load\n",
        open, static_cast<double>(loadValues) / std::max(open, 1) / loadSeconds, holding, afterMs);
    return holding == open;
}

// Descriptors the tool keeps for its calls, the metrics and the counter's reads while the
// watchers take the rest.
int OwnDescriptors(const Options& options) {
    return options.connections + 64;
}

// Opens the watchers; with `report`, says what they cost the server while idle.
std::unique_ptr<CounterWatchers> OpenWatchers(const ServerProcess& server, int count, int reserve,
                                              bool report) {
    std::this_thread::sleep_for(SETTLE);
    long idleMemory = ResidentBytes(server.Pid());
    auto watchers = std::make_unique<CounterWatchers>(server.Port(), count, reserve, interrupted);
    std::this_thread::sleep_for(SETTLE);
    int open = watchers->Open();
    std::string shortfall =
        watchers->Shortfall().empty() ? "" : ", no more opened at " + watchers->Shortfall();
    if (!report) {
        if (!shortfall.empty()) {
            fmt::print("watchers: {} of {} open{}\n", open, count, shortfall);
        }
        return watchers;
    }
    if (open == 0) {
        fmt::print("watchers: none of {} opened{}\n", count, shortfall);
        return watchers;
    }
    fmt::print("watchers: {} of {} open{}, {:.0f} bytes of server memory each\n", open, count,
               shortfall, static_cast<double>(ResidentBytes(server.Pid()) - idleMemory) / open);
    return watchers;
}

// The live watches the server holds at most, from the line it starts with.
std::optional<long> WatcherCap(const ServerProcess& server) {
    static const std::regex CAP("up to ([0-9]+) live watches");
    std::smatch match;
    std::string output = server.Output();
    if (!std::regex_search(output, match, CAP)) {
        return std::nullopt;
    }
    return std::stol(match[1]);
}

int ServerCores(const Options& options) {
    if (!options.serverCpus.empty()) {
        return static_cast<int>(options.serverCpus.size());
    }
    return OwnCores();
}

// A load and what it cost the server.
struct Phase {
    ContributeLoadResult load;
    double serverCpuSeconds = 0;
    double toolCpuSeconds = 0;  // of this tool, which makes the load
    double commits = 0;         // groups of writes the server committed
    long watcherValues = 0;     // received by all the watchers together
    Clock::time_point end;

    // Adds a later phase of the same kind.
    void Add(const Phase& later) {
        load.acknowledged += later.load.acknowledged;
        load.acknowledgedSeconds += later.load.acknowledgedSeconds;
        load.refused += later.load.refused;
        load.transportErrors += later.load.transportErrors;
        if (load.firstRefusal.empty()) {
            load.firstRefusal = later.load.firstRefusal;
        }
        if (load.firstTransportError.empty()) {
            load.firstTransportError = later.load.firstTransportError;
        }
        load.latencies.insert(load.latencies.end(), later.load.latencies.begin(),
                              later.load.latencies.end());
        load.seconds += later.load.seconds;
        serverCpuSeconds += later.serverCpuSeconds;
        toolCpuSeconds += later.toolCpuSeconds;
        commits += later.commits;
        watcherValues += later.watcherValues;
        end = later.end;
    }

    double CallsPerSecond() const { return static_cast<double>(load.acknowledged) / load.seconds; }
    // Each call is one write, refused or not.
    double CallsPerCommit() const {
        return static_cast<double>(load.acknowledged + load.refused) / std::max(commits, 1.0);
    }
    // On a shared machine the server's share of its CPUs varies from one phase to the next;
    // the calls per CPU second it got compare phases despite that.
    double CallsPerCpuSecond() const {
        return static_cast<double>(load.acknowledged) / std::max(serverCpuSeconds, 1e-9);
    }
};

// The server processes sharing one database; the first one is the one watched.
using Servers = std::vector<std::unique_ptr<ServerProcess>>;

double CpuSeconds(const Servers& servers) {
    double seconds = 0;
    for (const auto& server : servers) {
        seconds += CpuSeconds(server->Pid());
    }
    return seconds;
}

double CommitsSoFar(const Servers& servers) {
    double commits = 0;
    for (const auto& server : servers) {
        commits += CommitsSoFar(server->MetricsPort());
    }
    return commits;
}

Phase RunPhase(const Servers& servers, const std::vector<TestPlayer>& players,
               std::size_t connections, std::chrono::seconds length,
               std::chrono::milliseconds interval, const CounterWatchers* watchers) {
    Phase phase;
    std::vector<std::uint16_t> ports;
    for (const auto& server : servers) {
        ports.push_back(server->Port());
    }
    double commitsBefore = CommitsSoFar(servers);
    double cpuBefore = CpuSeconds(servers);
    double toolCpuBefore = OwnCpuSeconds();
    long valuesBefore = watchers ? watchers->Values() : 0;
    phase.load = RunContributeLoad(ports, players, connections, length, interval, interrupted);
    phase.end = Clock::now();
    phase.serverCpuSeconds = CpuSeconds(servers) - cpuBefore;
    phase.toolCpuSeconds = OwnCpuSeconds() - toolCpuBefore;
    phase.commits = CommitsSoFar(servers) - commitsBefore;
    phase.watcherValues = watchers ? watchers->Values() - valuesBefore : 0;
    return phase;
}

void ReportLoad(const char* what, Phase& phase, std::size_t connections) {
    ContributeLoadResult& load = phase.load;
    fmt::print(
        "contribute{}: {} acknowledged in {:.1f} s over {} connections, {} refused{}, {} "
        "unanswered{}; {:.0f} calls/s, p99 {:.2f} ms, {:.1f} calls per commit; server CPU {:.2f} "
        "cores, load tool CPU {:.2f} of its {} cores\n",
        what, load.acknowledged, load.seconds, connections, load.refused,
        load.refused > 0 ? " (first: " + load.firstRefusal + ")" : "", load.transportErrors,
        load.transportErrors > 0 ? " (first: " + load.firstTransportError + ")" : "",
        phase.CallsPerSecond(), Percentile(load.latencies, 0.99), phase.CallsPerCommit(),
        phase.serverCpuSeconds / load.seconds, phase.toolCpuSeconds / load.seconds, OwnCores());
}

// The plain grouped writer on the server's CPUs, before the server starts.
std::optional<GroupedWriterResult> MeasureAnchor(const Options& options) {
    if (options.postgresUrl) {
        return std::nullopt;
    }
    TempDir data;
    return RunGroupedSqliteWriter(data.Path(), options.serverCpus, options.connections,
                                  ANCHOR_CALLS_PER_COMMIT, ANCHOR_LENGTH, interrupted);
}

void ReportAnchor(const GroupedWriterResult& anchor, const Phase& phase) {
    fmt::print(
        "anchor: a plain SQLite writer, {} contributes per commit on the server's CPUs: {:.0f} "
        "calls/s, {:.1f} us of CPU per call; the server {:.2f} x the anchor, {:.1f} us of CPU "
        "per call\n",
        ANCHOR_CALLS_PER_COMMIT, anchor.CallsPerSecond(),
        anchor.cpuSeconds / static_cast<double>(std::max(anchor.calls, 1L)) * 1e6,
        phase.CallsPerSecond() / anchor.CallsPerSecond(),
        phase.serverCpuSeconds / static_cast<double>(std::max(phase.load.acknowledged, 1L)) * 1e6);
}

// What the watchers cost the server while the counter changes all the time: one connection
// contributes at a slow pace, first without the watchers, then with them.
struct WatchCost {
    Phase quiet;
    std::unique_ptr<CounterWatchers> watchers;
    Phase watched;
};

void ReportWatchCost(const WatchCost& cost, int serverCores, std::optional<long> serverCap) {
    int open = cost.watchers->Open();
    if (open == 0) {
        fmt::print("watch cost: not measured, no watcher opened\n");
        return;
    }
    double coresWith = cost.watched.serverCpuSeconds / cost.watched.load.seconds;
    double coresWithout = cost.quiet.serverCpuSeconds / cost.quiet.load.seconds;
    double perWatcher = (coresWith - coresWithout) / open;  // CPU seconds per second
    fmt::print(
        "watch cost: {:.2f} us of server CPU per watcher per second at {:.1f} events per watcher "
        "per second ({:.2f} cores with {} watchers, {:.2f} without): {} cores hold {:.0f} "
        "watchers; the server's cap: {}\n",
        perWatcher * 1e6,
        static_cast<double>(cost.watched.watcherValues) / open / cost.watched.load.seconds,
        coresWith, open, coresWithout, serverCores, perWatcher > 0 ? serverCores / perWatcher : 0.0,
        serverCap ? fmt::format("{} live watches", *serverCap) : std::string("unknown"));
}

int Run(const Options& options) {
    if (options.players > 0) {
        MeasureRanking(options);
    }
    std::optional<GroupedWriterResult> grouped = MeasureAnchor(options);
    // Each process has a data folder of its own; they share the database.
    std::vector<std::unique_ptr<TempDir>> folders;
    Servers servers;
    for (int i = 0; i < options.processes; ++i) {
        folders.push_back(std::make_unique<TempDir>());
        // The calls run among the players the ranking was read from: one database for all the
        // processes, seeded once.
        if (i == 0 && options.players > 0) {
            SeedPlayers(options, *folders.back());
        }
        servers.push_back(StartServer(options, *folders.back(), ProcessCpus(options, i)));
    }
    const ServerProcess& server = *servers.front();
    HttpClient setup(server.Port());
    std::vector<TestPlayer> players =
        SignUpPlayers(setup, std::max(options.connections, FEWEST_PLAYERS));
    auto connections = static_cast<std::size_t>(options.connections);
    if (interrupted) {
        return INTERRUPTED;
    }
    auto length = std::chrono::seconds(options.seconds);
    auto interval = std::chrono::milliseconds(options.intervalMs);
    std::int64_t before = ReadCounter(setup);
    ContributeLoadResult total;  // of every phase, for the counter's check
    auto run = [&](const std::vector<TestPlayer>& callers, std::size_t callerConnections,
                   std::chrono::seconds seconds, std::chrono::milliseconds pace,
                   const CounterWatchers* watchers) {
        Phase phase = RunPhase(servers, callers, callerConnections, seconds, pace, watchers);
        total.acknowledgedSeconds += phase.load.acknowledgedSeconds;
        total.transportErrors += phase.load.transportErrors;
        return phase;
    };
    std::optional<Phase> anchor;
    WatchCost cost;
    Phase phase;
    if (options.watchers > 0) {
        // A warm-up, so that the anchor does not pay for a cold server alone.
        run(players, connections, WARM_UP_LENGTH, interval, nullptr);
        // One connection, from the players called last, whose seconds are left.
        std::vector<TestPlayer> one(players.rbegin(), players.rend());
        cost.quiet = run(one, 1, WATCH_COST_LENGTH, WATCH_COST_INTERVAL, nullptr);
        if (!interrupted) {
            cost.watchers = OpenWatchers(server, options.watchers, OwnDescriptors(options), true);
        }
        if (!interrupted) {
            cost.watched = run(one, 1, WATCH_COST_LENGTH, WATCH_COST_INTERVAL, cost.watchers.get());
        }
        // The same load without watchers, the run's anchor, and with them take turns, so that
        // what else the machine runs meanwhile weighs on both alike.
        anchor.emplace();
        int rounds = std::max(1, options.seconds / static_cast<int>(ROUND_LENGTH.count()));
        auto roundLength = std::chrono::seconds(options.seconds / rounds);
        for (int round = 0; round < rounds && !interrupted; ++round) {
            cost.watchers.reset();
            std::this_thread::sleep_for(SETTLE);  // the server lets go of them
            anchor->Add(run(players, connections, roundLength, interval, nullptr));
            if (!interrupted) {
                cost.watchers =
                    OpenWatchers(server, options.watchers, OwnDescriptors(options), false);
                phase.Add(run(players, connections, roundLength, interval, cost.watchers.get()));
            }
        }
    } else {
        phase = run(players, connections, length, interval, nullptr);
    }
    if (interrupted) {
        return INTERRUPTED;
    }
    if (anchor) {
        ReportLoad(" without watchers", *anchor, connections);
        ReportWatchCost(cost, ServerCores(options), WatcherCap(server));
    }
    if (servers.size() > 1) {
        fmt::print(
            "{} server processes on one database, each on its share of the CPUs, the connections "
            "taking turns\n",
            servers.size());
    }
    ReportLoad(anchor ? " with watchers" : "", phase, connections);
    if (anchor) {
        fmt::print(
            "with {} watchers: {:.2f} x the calls/s without, {:.2f} x the calls per server CPU "
            "second\n",
            cost.watchers->Open(), phase.CallsPerSecond() / anchor->CallsPerSecond(),
            phase.CallsPerCpuSecond() / anchor->CallsPerCpuSecond());
    }
    if (grouped) {
        ReportAnchor(*grouped, phase);
    }
    std::int64_t after = ReadCounter(setup);
    bool right = CheckCounter(before, after, total);
    if (cost.watchers) {
        right = CheckWatchers(*cost.watchers, after, phase.watcherValues, phase.load.seconds,
                              phase.end) &&
                right;
    }
    if (interrupted) {
        return INTERRUPTED;
    }
    fmt::print("calls/s {:.0f} p50 {:.2f} ms p99 {:.2f} ms\n", phase.CallsPerSecond(),
               Percentile(phase.load.latencies, 0.5), Percentile(phase.load.latencies, 0.99));
    return right ? 0 : 1;
}

}  // namespace
}  // namespace frogjump::bench

int main(int argc, char** argv) {
    using namespace frogjump::bench;
    CLI::App app{
        "bench_server_load: durable contributions per second against a frogjump-server of its "
        "own, with counter watchers held open; checks the counter at the end (exit 1 when it or "
        "a watcher is wrong). With SQLite, a plain writer grouping 100 calls per commit on the "
        "server's CPUs is measured first as the run's anchor. The last line reads: calls/s N "
        "p50 X ms p99 Y ms"};
    Options options;
    app.add_option("--connections", options.connections,
                   "contributing connections, each calling as several players in turn; with "
                   "--processes, the total over all the processes")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--watchers", options.watchers, "counter watchers held open during the load")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000000));
    app.add_option("--seconds", options.seconds, "length of the load")
        ->capture_default_str()
        ->check(CLI::Range(1, 86400));
    app.add_option("--interval-ms", options.intervalMs,
                   "each connection starts a call this often (0: as soon as answered)")
        ->capture_default_str()
        ->check(CLI::Range(0, 60000));
    app.add_option("--postgres", options.postgresUrl,
                   "the server's PostgreSQL database (default: SQLite in a temporary folder)");
    app.add_option("--event-interval-ms", options.eventIntervalMs,
                   "the server's --watch-event-interval-ms (default: the server's own)")
        ->check(CLI::Range(1, 60000));
    app.add_option("--cpus", options.serverCpus, "the server's CPUs, as 0,1")
        ->delimiter(',')
        ->check(CLI::Range(0, CPU_SETSIZE - 1));
    app.add_option("--processes", options.processes,
                   "server processes sharing the --postgres database, the --cpus split evenly "
                   "among them (2,3,8,9 with 2 processes: 2,3 and 8,9)")
        ->capture_default_str()
        ->check(CLI::Range(1, 16));
    app.add_option("--players", options.players,
                   "seed this many players: top-50 reads among them are timed first, and the "
                   "contributions run among them (0: no seeded players, no timed reads)")
        ->capture_default_str()
        ->check(CLI::Range(0, 100000000));
    if (auto status = frogjump::commandline::ParseArguments(app, argc, argv)) {
        return *status;
    }
    if (options.processes > 1 && !options.postgresUrl) {
        fmt::print(stderr, "bench_server_load: --processes needs --postgres\n");
        return 2;
    }
    if (options.serverCpus.size() % static_cast<std::size_t>(options.processes) != 0) {
        fmt::print(stderr,
                   "bench_server_load: the {} CPUs of --cpus do not split evenly among {} "
                   "processes\n",
                   options.serverCpus.size(), options.processes);
        return 2;
    }

    CatchInterrupts();
    RaiseDescriptorLimit();
    try {
        int status = Run(options);
        if (status == INTERRUPTED) {
            fmt::print(stderr, "bench_server_load: interrupted\n");
        }
        return status;
    } catch (const std::exception& error) {
        fmt::print(stderr, "bench_server_load: {}\n", error.what());
        return interrupted ? INTERRUPTED : 1;
    }
}
