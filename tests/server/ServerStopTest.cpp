#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <boost/asio/write.hpp>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "protocol/Paths.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/SilentWatcher.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;
namespace asio = boost::asio;
using std::chrono::seconds;

constexpr int STOPS = 100;
// Their value is far more than a silent watcher's socket buffers hold: its write stays under way.
constexpr int SLOW_WATCHERS_PLAYERS = 2000;
constexpr std::string_view STOPPED = "frogjump-server stopped";
constexpr std::string_view CUT_SHORT = "the stop has taken";

// Players contributing one second a call, each on a connection of its own, until the server
// goes away; each counts the calls it had answered.
class ContributionsInFlight {
  public:
    ContributionsInFlight(std::uint16_t port, std::vector<TestPlayer> players)
        : _players(std::move(players)), _acknowledged(_players.size()) {
        for (std::size_t i = 0; i < _players.size(); ++i) {
            _threads.emplace_back([this, port, i] { Contribute(port, i); });
        }
    }
    ~ContributionsInFlight() { Join(); }

    // Once every player has had an answer: the calls are under way.
    void WaitUntilFlowing() {
        for (auto& count : _acknowledged) {
            while (count == 0 && !_failed) {
                std::this_thread::yield();
            }
        }
    }
    void Join() {
        for (auto& thread : _threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
    std::int64_t Acknowledged(std::size_t player) const { return _acknowledged[player]; }
    bool Failed() const { return _failed; }

  private:
    void Contribute(std::uint16_t port, std::size_t i) {
        try {
            HttpClient client(port);
            for (;;) {
                HttpAnswer answer =
                    client.Call("contribute", {{"value", 1}, {"testUid", _players[i].uid}},
                                _players[i].sessionToken);
                if (answer.status != 200) {
                    // A stopping server closes the connection rather than answer with an error.
                    _failed = true;
                    return;
                }
                ++_acknowledged[i];
            }
        } catch (const std::exception&) {
            // The server has gone: the last call may or may not have been stored.
        }
    }

    std::vector<TestPlayer> _players;
    std::vector<std::atomic<std::int64_t>> _acknowledged;
    std::atomic<bool> _failed = false;
    std::vector<std::thread> _threads;
};

enum class Load { Watch, SlowWatcher, Contributions };

struct StopCase {
    const char* what;
    Load load;
};

void PrintTo(const StopCase& stopCase, std::ostream* out) {
    *out << stopCase.what;
}

class ServerStopTest : public ::testing::TestWithParam<StopCase> {
  protected:
    // On one CPU, as on a small virtual machine, the watchers' thread (at a lower priority) is
    // held up between the steps of opening a watch while the rest of the server stops.
    void SetUp() override {
        ASSERT_EQ(sched_getaffinity(0, sizeof _cpus, &_cpus), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &_cpus)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    void TearDown() override { sched_setaffinity(0, sizeof _cpus, &_cpus); }

    // SIGTERM, then the exit status; the stop must have been an orderly one.
    void StopOrderly(ServerProcess& server, int round) {
        int status = server.Stop();
        std::string log = server.Output();
        ASSERT_EQ(status, 0) << "round " << round << ": " << log;
        ASSERT_NE(log.find(STOPPED), std::string::npos) << "round " << round;
        ASSERT_EQ(log.find(CUT_SHORT), std::string::npos) << "round " << round << ": " << log;
    }

    cpu_set_t _cpus;
    TempDir _data;
};

// A watch opened and the server stopped as soon as its first value has come: the stop must not
// wait for the watch, whatever else the watchers and the calls are doing at that moment; and
// every call the server answered stays stored.
TEST_P(ServerStopTest, StopsAtOnceWhenAWatchHasJustOpened) {
    const Load load = GetParam().load;
    if (load == Load::SlowWatcher) {
        SeedPlayers(_data.Path(), SLOW_WATCHERS_PLAYERS);
    }
    std::vector<TestPlayer> lastPlayers;
    std::vector<std::int64_t> lastAcknowledged;
    // What the last round's calls were answered is stored; at most the one call in flight when
    // the server went away is there as well.
    auto expectStored = [&](HttpClient& client, int round) {
        for (std::size_t i = 0; i < lastPlayers.size(); ++i) {
            Json stored = client.Get("/v1/db/users/" + lastPlayers[i].uid + "/contribution").body;
            ASSERT_TRUE(stored.is_number_integer()) << "round " << round;
            EXPECT_GE(stored.get<std::int64_t>(), lastAcknowledged[i]) << "round " << round;
            EXPECT_LE(stored.get<std::int64_t>(), lastAcknowledged[i] + 1) << "round " << round;
        }
    };
    for (int round = 0; round < STOPS; ++round) {
        ServerProcess server(_data.Path());
        HttpClient client(server.Port());
        expectStored(client, round);
        std::unique_ptr<SilentWatcher> silent;
        std::unique_ptr<ContributionsInFlight> calls;
        if (load == Load::SlowWatcher) {
            silent = std::make_unique<SilentWatcher>(server.Port(), "/v1/db/users");
            ASSERT_TRUE(silent->ReadSome().starts_with("HTTP/1.1 200"));
        }
        if (load == Load::Contributions) {
            lastPlayers.clear();
            for (int i = 0; i < 4; ++i) {
                lastPlayers.push_back(SignUp(client, fmt::format("r{}p{}", round, i)));
            }
            calls = std::make_unique<ContributionsInFlight>(server.Port(), lastPlayers);
            calls->WaitUntilFlowing();
        }
        EventStream watch(server.Port(), "/v1/db/totalSeconds");
        ASSERT_TRUE(watch.NextValue(seconds(10))) << "round " << round;
        ASSERT_NO_FATAL_FAILURE(StopOrderly(server, round));
        if (calls) {
            calls->Join();
            EXPECT_FALSE(calls->Failed()) << "round " << round;
            lastAcknowledged.clear();
            for (std::size_t i = 0; i < lastPlayers.size(); ++i) {
                lastAcknowledged.push_back(calls->Acknowledged(i));
            }
        }
    }
    ServerProcess server(_data.Path());
    HttpClient client(server.Port());
    expectStored(client, STOPS);
}

INSTANTIATE_TEST_SUITE_P(Loads, ServerStopTest,
                         ::testing::Values(StopCase{"Watch", Load::Watch},
                                           StopCase{"SlowWatcher", Load::SlowWatcher},
                                           StopCase{"Contributions", Load::Contributions}),
                         [](const auto& info) { return std::string(info.param.what); });

// A client that asks for a large file of the web root and reads none of it: its session's
// write stays under way, and an orderly stop would wait for it as long as the idle timeout.
class StalledReader {
  public:
    explicit StalledReader(std::uint16_t port) : _socket(_io) {
        _socket.open(asio::ip::tcp::v4());
        _socket.set_option(asio::socket_base::receive_buffer_size(4096));
        _socket.connect({asio::ip::make_address("127.0.0.1"), port});
        asio::write(
            _socket,
            asio::buffer(std::string_view("GET /play/frogjump.wasm HTTP/1.1\r\nHost: x\r\n\r\n")));
    }

    // Waits until the answer has begun, and leaves it unread.
    bool AnswerBegun() {
        char first = 0;
        return recv(_socket.native_handle(), &first, 1, MSG_PEEK) == 1;
    }

  private:
    asio::io_context _io;
    asio::ip::tcp::socket _socket;
};

class StopTimeoutTest : public ::testing::Test {
  protected:
    // A server whose web root holds a file far larger than the socket buffers, with a reader
    // stalled on it, and one contribution answered.
    void StartWithAStalledReader(const std::string& stopTimeoutSeconds) {
        std::filesystem::create_directories(_web.Path());
        std::ofstream(_web.Path() / "index.html") << "<!doctype html>";
        std::ofstream(_web.Path() / "frogjump.wasm") << std::string(32 << 20, 'w');
        _server = std::make_unique<ServerProcess>(
            _data.Path(),
            std::vector<std::string>{"--web-root", _web.Path().string(), "--stop-timeout-seconds",
                                     stopTimeoutSeconds, "--idle-timeout-seconds", "600"});
        HttpClient client(_server->Port());
        _player = SignUp(client, "Ann");
        ASSERT_EQ(
            client
                .Call("contribute", {{"value", 7}, {"testUid", _player.uid}}, _player.sessionToken)
                .status,
            200u);
        _reader = std::make_unique<StalledReader>(_server->Port());
        ASSERT_TRUE(_reader->AnswerBegun());
    }

    void ExpectTheContributionStored() {
        ServerProcess again(_data.Path());
        HttpClient client(again.Port());
        EXPECT_EQ(client.Get("/v1/db/users/" + _player.uid + "/contribution").body, 7);
    }

    TempDir _data;
    TempDir _web;
    std::unique_ptr<ServerProcess> _server;
    TestPlayer _player;
    std::unique_ptr<StalledReader> _reader;
};

TEST_F(StopTimeoutTest, AStopPastItsTimeoutCutsOffWhatIsStillOpen) {
    ASSERT_NO_FATAL_FAILURE(StartWithAStalledReader("1"));
    EXPECT_EQ(_server->Stop(), 0);
    std::string log = _server->Output();
    EXPECT_NE(log.find(CUT_SHORT), std::string::npos) << log;
    EXPECT_NE(log.find(STOPPED), std::string::npos) << log;
    ExpectTheContributionStored();
}

TEST_F(StopTimeoutTest, ASecondSignalEndsTheServerAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartWithAStalledReader("600"));
    kill(_server->Pid(), SIGTERM);
    // The first signal has been taken once the stop is logged; the stalled reader holds it up.
    for (int wait = 0;
         wait < 1000 && _server->Output().find("signal 15: stopping") == std::string::npos;
         ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(_server->Output().find("signal 15: stopping"), std::string::npos);
    int status = _server->Stop();
    ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << _server->Output();
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(_server->Output().find(STOPPED), std::string::npos);
    ExpectTheContributionStored();
}

TEST_F(StopTimeoutTest, ASighupDuringAStopIsNeitherAReloadNorASecondSignal) {
    ASSERT_NO_FATAL_FAILURE(StartWithAStalledReader("600"));
    kill(_server->Pid(), SIGTERM);
    ASSERT_TRUE(_server->WaitForOutput("signal 15: stopping"));
    kill(_server->Pid(), SIGHUP);
    ASSERT_TRUE(_server->WaitForOutput("SIGHUP during the stop")) << _server->Output();
    EXPECT_EQ(_server->Output().find("SIGHUP: reloading"), std::string::npos);
    // The stalled reader still holds the stop up: the second SIGTERM is what ends it.
    int status = _server->Stop();
    ASSERT_TRUE(WIFSIGNALED(status)) << status << " " << _server->Output();
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    ExpectTheContributionStored();
}

}  // namespace
}  // namespace frogjump::server::testing
