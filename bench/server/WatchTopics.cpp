// Load tool: the counter watcher's delay while thousands of distinct ranked queries are
// watched, and the server's memory per watched topic. Run it from a release build:
//   build/release/bench/server/bench_watch_topics [--topics 4000] [--changes 200] [--players 1000]
// Every ranked watch is read to the end, as a client would, so none is dropped as slow.
#include <fmt/format.h>
#include <sys/resource.h>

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
    int topics = 4000;
    int changes = 200;
    int players = 1000;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        int value = std::stoi(argv[i + 1]);
        if (name == "--topics") {
            options.topics = value;
        } else if (name == "--changes") {
            options.changes = value;
        } else if (name == "--players") {
            options.players = value;
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    return options;
}

// The i-th of all distinct ranked queries of /users: two children, two ends, limits 1 to 1000.
std::string RankedTarget(int i) {
    const char* child = i % 2 == 0 ? "balance" : "contribution";
    const char* end = i / 2 % 2 == 0 ? "limitToLast" : "limitToFirst";
    return fmt::format("/v1/db/users?orderBy={}&{}={}", child, end, i / 4 % 1000 + 1);
}

// A watch that reads everything it is sent and throws it away.
struct Drain : std::enable_shared_from_this<Drain> {
    explicit Drain(asio::io_context& io) : socket(io) {}

    void Start(const asio::ip::tcp::endpoint& endpoint, std::string target) {
        request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n";
        socket.async_connect(endpoint, [self = shared_from_this()](auto error) {
            if (error) {
                self->ended = true;
                return;
            }
            asio::async_write(self->socket, asio::buffer(self->request),
                              [self](auto, std::size_t) { self->Read(); });
        });
    }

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
    std::atomic<long> received = 0;
    std::atomic<bool> ended = false;
};

void SeedPlayers(const TempDir& data, int players) {
    auto storage = server::OpenStorage(data.Path(), std::nullopt);
    server::WriteAndWait(*storage, [players](server::TreeWriter& writer) {
        for (int i = 0; i < players; ++i) {
            writer.PutPlayer({fmt::format("p{:06}", i), "seed", "", i, (i * 7919) % players});
        }
        return protocol::Json();
    });
    storage->Close();
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

void Run(const Options& options) {
    TempDir data;
    SeedPlayers(data, options.players);
    std::string many = std::to_string(10 * options.topics);
    ServerProcess server(data.Path(), {"--max-watch-topics", many, "--max-watch-topics-per-client",
                                       many, "--max-watchers", many, "--max-watchers-per-client",
                                       many, "--max-connections-per-client", many});
    HttpClient client(server.Port());
    client.Get("/v1/health");
    long before = ResidentBytes(server.Pid());

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread reader([&io] { io.run(); });
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server.Port());
    std::vector<std::shared_ptr<Drain>> drains;
    for (int i = 0; i < options.topics; ++i) {
        drains.push_back(std::make_shared<Drain>(io));
        drains.back()->Start(endpoint, RankedTarget(i));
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
        "topics: {} ranked watches open, server memory {:.1f} MB -> {:.1f} MB, {:.1f} KB "
        "per topic\n",
        opened(), before / 1e6, after / 1e6, (after - before) / 1e3 / std::max<long>(1, opened()));

    EventStream counter(server.Port(), "/v1/db/totalSeconds");
    counter.NextValue(std::chrono::seconds(30));
    auto player = server::testing::SignUp(client, "counter");
    std::vector<Duration> delays;
    int missed = 0;
    for (int change = 1; change <= options.changes; ++change) {
        auto start = Clock::now();
        client.Call("contribute", {{"value", 1}, {"testUid", player.uid}}, player.sessionToken);
        std::optional<protocol::Json> value;
        while ((value = counter.NextValue(std::chrono::seconds(30))) && *value != change) {
        }
        if (!value) {
            ++missed;
            break;
        }
        delays.push_back(Clock::now() - start);
    }
    long ended = std::count_if(drains.begin(), drains.end(),
                               [](const auto& drain) { return drain->ended.load(); });
    fmt::print(
        "counter watcher, from the contribute call to the new value, {} changes "
        "(each also changes every ranked topic): p50 {:.1f} ms, p99 {:.1f} ms, "
        "max {:.1f} ms; missed {}; ranked watches dropped {}\n",
        delays.size(), Percentile(delays, 0.5), Percentile(delays, 0.99), Percentile(delays, 1.0),
        missed, ended);
    work.reset();
    io.stop();
    reader.join();
}

}  // namespace
}  // namespace frogjump::bench

int main(int argc, char** argv) {
    frogjump::bench::RaiseDescriptorLimit();
    frogjump::bench::Run(frogjump::bench::ParseOptions(argc, argv));
    return 0;
}
