// Load tool: the counter watcher's notice of a change with no ranked query watched, then while
// thousands of distinct ranked queries are watched from many client addresses, each at its cap
// of distinct topics; and the server's memory per watched topic. Run it from a release build:
//   build/release/bench/server/bench_watch_topics [--topics 2000] [--addresses 100]
//       [--changes 50] [--players 1000]
// The server keeps its default limits as long as topics / addresses is within them, so that the
// counter's watch, opened after the ranked ones, meets a full topic table. Every ranked watch is
// read to the end, as a client would, so none is dropped as slow.
#include <fmt/format.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/Latencies.h"
#include "bench/server/ResidentMemory.h"
#include "commandline/ParseArguments.h"
#include "server/Server.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::bench {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using server::testing::EventStream;
using server::testing::HttpClient;
using server::testing::ServerProcess;
using server::testing::TempDir;

struct Options {
    int topics = 2000;
    int addresses = 100;
    int changes = 50;
    int players = 1000;
};

// The i-th of all distinct ranked queries of /users: two children, two ends, limits 1 to 1000.
std::string RankedTarget(int i) {
    // The fields are successive digits of i: i = 7 gives 7 % 2 = 1, contribution; 7 / 2 % 2 = 1,
    // limitToFirst; 7 / 4 + 1 = 2, the limit. The cycle is 2 * 2 * 1000 = 4000 long, so index 4000
    // asks for the same query as index 0.
    const char* child = i % 2 == 0 ? "balance" : "contribution";
    const char* end = i / 2 % 2 == 0 ? "limitToLast" : "limitToFirst";
    return fmt::format("/v1/db/users?orderBy={}&{}={}", child, end, i / 4 % 1000 + 1);
}

// A watch that reads everything it is sent and throws it away.
struct Drain : std::enable_shared_from_this<Drain> {
    explicit Drain(asio::io_context& io) : socket(io) {}

    void Start(const std::string& from, const asio::ip::tcp::endpoint& endpoint,
               std::string target) {
        request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n";
        socket.open(asio::ip::tcp::v4());
        socket.bind({asio::ip::make_address(from), 0});
        socket.async_connect(endpoint, [self = shared_from_this()](auto error) {
            if (error) {
                self->ended = true;
                return;
            }
            asio::async_write(self->socket, asio::buffer(self->request),
                              [self](auto, std::size_t) { self->Read(); });
        });
    }

    // One read is pending at a time: the next starts from the handler of the last, so the buffer
    // can be reused. An error, which includes the server closing the connection, sets ended and
    // starts no further read.
    void Read() {
        socket.async_read_some(asio::buffer(buffer),
                               [self = shared_from_this()](auto error, std::size_t got) {
                                   self->received += got;
                                   if (error) {
                                       self->ended = true;
                                       return;
                                   }
                                   self->Read();
                               });
    }

    asio::ip::tcp::socket socket;
    std::string request;
    char buffer[65536];
    // Both atomics are written on the reader thread and polled from the main thread in Run.
    std::atomic<long> received = 0;
    std::atomic<bool> ended = false;
};

void SeedPlayers(const TempDir& data, int players) {
    auto storage = server::OpenStorage(data.Path(), std::nullopt);
    server::WriteAndWait(*storage, [players](server::TreeWriter& writer) {
        for (int i = 0; i < players; ++i) {
            // The last number scatters the players instead of repeating their order: with 1000
            // players, i = 1 gives 919 and i = 2 gives 838.
            writer.PutPlayer({fmt::format("p{:06}", i), "seed", "", i, (i * 7919) % players});
        }
        return protocol::Json();
    });
    // Closed before returning, because Run next starts a server process on the same directory.
    storage->Close();
}

// Every watch holds a socket, so the soft limit on descriptors is raised to the hard one, which
// needs no privilege. Child processes inherit the limit.
void RaiseDescriptorLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// The limits a server needs for the ranked watches of `options`, beyond its defaults only
// where those would not take them.
std::vector<std::string> LimitsFor(const Options& options) {
    server::WatchLimits defaults;
    std::int64_t perAddress = (options.topics + options.addresses - 1) / options.addresses;
    std::vector<std::string> limits;
    if (options.topics > defaults.topics) {
        limits.insert(limits.end(), {"--max-watch-topics", std::to_string(options.topics)});
    }
    if (perAddress > defaults.topicsPerClient) {
        limits.insert(limits.end(), {"--max-watch-topics-per-client", std::to_string(perAddress)});
    }
    return limits;
}

// The counter watcher's notice of each of `changes` contributions, from the call to the new
// value; every contribution also changes every ranked topic.
std::vector<Duration> CounterNotices(ServerProcess& server, HttpClient& client, int changes) {
    EventStream counter(server.Port(), "/v1/db/totalSeconds");
    std::int64_t total = counter.NextValue(std::chrono::seconds(30)).value().get<std::int64_t>();
    auto player = server::testing::SignUp(client, "counter");
    std::vector<Duration> notices;
    for (int change = 1; change <= changes; ++change) {
        auto start = Clock::now();
        client.Call("contribute", {{"value", 1}, {"testUid", player.uid}}, player.sessionToken);
        std::optional<protocol::Json> value;
        while ((value = counter.NextValue(std::chrono::seconds(30))) && *value != total + change) {
        }
        if (!value) {
            throw std::runtime_error(fmt::format("change {} never reached the counter", change));
        }
        notices.push_back(Clock::now() - start);
    }
    return notices;
}

void Report(const char* when, std::vector<Duration>& notices) {
    fmt::print("counter notice {}: {} changes, p50 {:.1f} ms, p99 {:.1f} ms, max {:.1f} ms\n", when,
               notices.size(), Percentile(notices, 0.5), Percentile(notices, 0.99),
               Percentile(notices, 1.0));
}

void Run(const Options& options) {
    TempDir data;
    SeedPlayers(data, options.players);
    ServerProcess server(data.Path(), LimitsFor(options));
    HttpClient client(server.Port());
    client.Get("/v1/health");
    long before = ResidentBytes(server.Pid());
    std::vector<Duration> alone = CounterNotices(server, client, options.changes);

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread reader([&io] { io.run(); });
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server.Port());
    int perAddress = (options.topics + options.addresses - 1) / options.addresses;
    std::vector<std::shared_ptr<Drain>> drains;
    for (int i = 0; i < options.topics; ++i) {
        drains.push_back(std::make_shared<Drain>(io));
        drains.back()->Start(
            fmt::format("127.0.{}.{}", 1 + i / perAddress / 250, 1 + i / perAddress % 250),
            endpoint, RankedTarget(i));
    }
    auto opened = [&] {
        return std::count_if(drains.begin(), drains.end(),
                             [](const auto& drain) { return drain->received > 0; });
    };
    for (auto deadline = Clock::now() + std::chrono::seconds(120);
         opened() < options.topics && Clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    long after = ResidentBytes(server.Pid());
    fmt::print(
        "topics: {} ranked watches open from {} addresses, server memory {:.1f} MB -> {:.1f} MB, "
        "{:.1f} KB per topic\n",
        opened(), options.addresses, before / 1e6, after / 1e6,
        (after - before) / 1e3 / std::max<long>(1, opened()));

    std::vector<Duration> crowded = CounterNotices(server, client, options.changes);
    long ended = std::count_if(drains.begin(), drains.end(),
                               [](const auto& drain) { return drain->ended.load(); });
    Report("with no ranked topic", alone);
    Report(fmt::format("with {} ranked topics", opened()).c_str(), crowded);
    fmt::print("p99 with them / p99 without: {:.2f}; ranked watches dropped {}\n",
               Percentile(crowded, 0.99) / std::max(1e-9, Percentile(alone, 0.99)), ended);
    work.reset();
    io.stop();
    reader.join();
}

}  // namespace
}  // namespace frogjump::bench

int main(int argc, char** argv) {
    using namespace frogjump::bench;
    CLI::App app{
        "bench_watch_topics: the counter watch's notice of a change with no ranked query "
        "watched, then with the topic table full of ranked queries from many addresses; and "
        "the server's memory per watched topic"};
    Options options;
    app.add_option("--topics", options.topics, "distinct ranked queries watched")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app.add_option("--addresses", options.addresses, "client addresses the watches come from")
        ->capture_default_str()
        ->check(CLI::Range(1, 65536));
    app.add_option("--changes", options.changes, "counter changes timed in each phase")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--players", options.players, "players seeded for the ranked queries")
        ->capture_default_str()
        ->check(CLI::Range(1, 10000000));
    if (auto status = frogjump::commandline::ParseArguments(app, argc, argv)) {
        return *status;
    }
    RaiseDescriptorLimit();
    Run(options);
    return 0;
}
