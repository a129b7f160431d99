#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/storage/PostgresConnection.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/PostgresDatabase.h"
#include "tests/server/support/RawHttp.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

// Two server processes that share one PostgreSQL database.
class PostgresServerTest : public ::testing::Test {
  protected:
    PostgresDatabase database;
    TempDir dataA, dataB;
    ServerProcess a{dataA.Path(), {"--postgres", database.Url()}};
    ServerProcess b{dataB.Path(), {"--postgres", database.Url()}};
    HttpClient clientA{a.Port()};

    // Players P0, P1, ... signed up through process A.
    std::vector<TestPlayer> SignUpPlayers(int count) {
        std::vector<TestPlayer> players;
        for (int i = 0; i < count; ++i) {
            players.push_back(SignUp(clientA, fmt::format("P{}", i)));
        }
        return players;
    }
};

// A contribution through one process reaches a watcher of the other.
TEST_F(PostgresServerTest, ChangeThroughOneProcessReachesWatcherOfTheOther) {
    EventStream watch(b.Port(), "/v1/db/totalSeconds");
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 0);
    TestPlayer ann = SignUp(clientA, "Ann");
    ASSERT_EQ(
        clientA.Call("contribute", {{"value", 77}, {"testUid", ann.uid}}, ann.sessionToken).status,
        200u);

    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 77);
    // The session made through one process is good on the other as well.
    HttpClient clientB(b.Port());
    EXPECT_EQ(
        clientB.Call("contribute", {{"value", 3}, {"testUid", ann.uid}}, ann.sessionToken).body,
        (protocol::Json{{"result", 80}}));
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 80);
}

// A kept answer goes with a change: at once in the process that wrote it, and in the other once
// word of the change comes, the same word that reaches its watchers.
TEST_F(PostgresServerTest, AnswerKeptByEitherProcessGoesWithItsChange) {
    HttpClient readerA(a.Port());
    HttpClient clientB(b.Port());
    TestPlayer ann = SignUp(clientA, "Ann");
    EventStream watch(b.Port(), "/v1/db/totalSeconds");
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 0);
    std::int64_t total = 0;
    for (int value : {5, 7, 9}) {
        // Twice each: the second read is answered from the first one's kept answer.
        for (HttpClient* reader : {&readerA, &readerA, &clientB, &clientB}) {
            EXPECT_EQ(reader->Get("/v1/db/totalSeconds").body, total);
        }
        ASSERT_EQ(
            clientA.Call("contribute", {{"value", value}, {"testUid", ann.uid}}, ann.sessionToken)
                .status,
            200u);
        total += value;
        EXPECT_EQ(readerA.Get("/v1/db/totalSeconds").body, total);
        ASSERT_EQ(watch.NextValue(std::chrono::seconds(10)), total);
    }
    EXPECT_EQ(clientB.Get("/v1/db/totalSeconds").body, total);
}

// A player signed out through one process is refused by the other on the next call, and a
// call repeated with its key through the other process is answered without counting again.
TEST_F(PostgresServerTest, SessionsAndIdempotencyKeysHoldAcrossProcesses) {
    HttpClient clientB(b.Port());
    TestPlayer ann = SignUp(clientA, "Ann");
    protocol::Json gift = {{"value", 5}, {"testUid", ann.uid}};

    ASSERT_EQ(clientA.Call("contribute", gift, ann.sessionToken, "key-1").status, 200u);
    EXPECT_EQ(clientB.Call("contribute", gift, ann.sessionToken, "key-1").body,
              (protocol::Json{{"result", 5}}));
    EXPECT_EQ(clientB.Get("/v1/db/totalSeconds").body, 5);

    ASSERT_EQ(clientA.Post("/v1/auth/signOut", protocol::Json::object(), ann.sessionToken).status,
              200u);
    EXPECT_EQ(clientB.Call("contribute", gift, ann.sessionToken).status, 401u);
}

// Runs `call(process, worker)` on `workers` threads per process at once, each with a client of
// its own on that process.
template <typename Call>
void AtOnceOnBoth(const ServerProcess& a, const ServerProcess& b, int workers, Call call) {
    std::vector<std::thread> threads;
    for (const ServerProcess* process : {&a, &b}) {
        for (int worker = 0; worker < workers; ++worker) {
            threads.emplace_back([&call, process, worker] {
                HttpClient client(process->Port());
                call(client, worker);
            });
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

std::int64_t Field(HttpClient& client, const std::string& path) {
    return client.Get(path).body.get<std::int64_t>();
}

// Of a burst of calls through one process, whose commits do not each tell the other process,
// the last change still reaches the other's watcher.
TEST_F(PostgresServerTest, WatcherOfTheOtherProcessSeesTheLastValueOfABurst) {
    constexpr int PLAYERS = 4;
    constexpr int CALLS = 25;
    std::vector<TestPlayer> players = SignUpPlayers(PLAYERS);
    EventStream watch(b.Port(), "/v1/db/totalSeconds");
    ASSERT_EQ(watch.NextValue(std::chrono::seconds(10)), 0);
    std::vector<std::thread> threads;
    for (const TestPlayer& player : players) {
        threads.emplace_back([&] {
            HttpClient client(a.Port());
            for (int i = 0; i < CALLS; ++i) {
                client.Call("contribute", {{"value", 1}, {"testUid", player.uid}},
                            player.sessionToken);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::int64_t total = Field(clientA, "/v1/db/totalSeconds");
    ASSERT_EQ(total, PLAYERS * CALLS);
    std::optional<protocol::Json> seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen != total && std::chrono::steady_clock::now() < deadline) {
        seen = watch.NextValue(std::chrono::seconds(10));
    }
    EXPECT_EQ(seen, total);
}

// Both processes change the same players' rows at once, each call reading the row and writing
// it back: none of their changes is lost, and the counter is the sum of what was acknowledged.
TEST_F(PostgresServerTest, CallsOfBothProcessesOnTheSamePlayersLoseNoUpdate) {
    constexpr int PLAYERS = 4;
    constexpr int CALLS = 40;
    std::vector<TestPlayer> players = SignUpPlayers(PLAYERS);
    std::mutex mutex;
    std::map<std::string, std::int64_t> given;  // acknowledged seconds per player
    std::atomic<int> refused = 0;
    AtOnceOnBoth(a, b, PLAYERS, [&](HttpClient& client, int worker) {
        const TestPlayer& player = players[worker];
        for (int i = 1; i <= CALLS; ++i) {
            // Banking a balance first, then giving more than it: both the player's row and
            // the allowance are read and written by each call.
            client.Call("updateBalance", {{"value", i % 3}, {"testUid", player.uid}},
                        player.sessionToken);
            auto answer = client.Call("contribute", {{"value", i}, {"testUid", player.uid}},
                                      player.sessionToken);
            if (answer.status != 200) {
                ++refused;
                continue;
            }
            std::lock_guard lock(mutex);
            given[player.uid] += i;
        }
    });
    EXPECT_EQ(refused, 0);
    std::int64_t total = 0;
    for (const TestPlayer& player : players) {
        EXPECT_EQ(Field(clientA, "/v1/db/users/" + player.uid + "/contribution"),
                  given[player.uid]);
        EXPECT_EQ(Field(clientA, "/v1/db/users/" + player.uid + "/balance"), 0);
        total += given[player.uid];
    }
    EXPECT_EQ(total, 2 * PLAYERS * CALLS * (CALLS + 1) / 2);
    EXPECT_EQ(Field(clientA, "/v1/db/totalSeconds"), total);
    EXPECT_EQ(clientA.Get("/v1/db/contributions").body.size(),
              static_cast<std::size_t>(2 * PLAYERS * CALLS));
}

// A player's allowance is spent once, whichever process spends it: of calls that each give
// more than a third of it, sent through both processes at once, three are acknowledged.
TEST_F(PostgresServerTest, AllowanceSpentThroughBothProcessesAtOnceIsSpentOnce) {
    TestPlayer ann = SignUp(clientA, "Ann");
    std::atomic<int> acknowledged = 0;
    std::atomic<int> denied = 0;
    AtOnceOnBoth(a, b, 4, [&](HttpClient& client, int) {
        auto answer =
            client.Call("contribute", {{"value", 1000}, {"testUid", ann.uid}}, ann.sessionToken);
        ++(answer.status == 200 ? acknowledged : denied);
    });
    EXPECT_EQ(acknowledged, 3);
    EXPECT_EQ(denied, 5);
    EXPECT_EQ(Field(clientA, "/v1/db/totalSeconds"), 3000);
}

// The same call with the same key, sent through both processes at once, counts once and is
// answered alike by both.
TEST_F(PostgresServerTest, RepeatsWithOneKeyThroughBothProcessesCountOnce) {
    constexpr int KEYS = 20;
    TestPlayer ann = SignUp(clientA, "Ann");
    std::mutex mutex;
    std::map<int, std::set<std::string>> answers;  // by key, each process's answer
    AtOnceOnBoth(a, b, 1, [&](HttpClient& client, int) {
        for (int key = 0; key < KEYS; ++key) {
            auto answer = client.Call("contribute", {{"value", 1}, {"testUid", ann.uid}},
                                      ann.sessionToken, "key-" + std::to_string(key));
            std::lock_guard lock(mutex);
            answers[key].insert(std::to_string(answer.status) + " " + answer.body.dump());
        }
    });
    for (const auto& [key, seen] : answers) {
        ASSERT_EQ(seen.size(), 1u)
            << "key-" << key << " answered " << *seen.begin() << " and " << *seen.rbegin();
        EXPECT_EQ(seen.begin()->substr(0, 3), "200") << *seen.begin();
    }
    EXPECT_EQ(Field(clientA, "/v1/db/totalSeconds"), KEYS);
    EXPECT_EQ(Field(clientA, "/v1/db/users/" + ann.uid + "/contribution"), KEYS);
}

// A server started while its database cannot be reached is up and answers 503 until the
// database is there; then it writes the starting content and serves.
TEST(PostgresServerStartTest, ServerStartedBeforeItsDatabaseServesOnceItIsThere) {
    PostgresDatabase cluster;
    std::string url = cluster.Url() + "_later";
    std::string name = url.substr(url.rfind('/') + 1);
    TempDir data;
    ServerProcess server(data.Path(), {"--postgres", url});
    HttpClient client(server.Port());
    EXPECT_EQ(client.Get("/v1/health").status, 200u);
    EXPECT_EQ(client.Get("/v1/db/totalSeconds").status, 503u);

    PostgresConnection(cluster.Url()).ExecuteScript("CREATE DATABASE " + name);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    HttpAnswer counter;
    while (!(counter = client.Get("/v1/db/totalSeconds")).body.is_number_integer() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(counter.status, 200u);
    EXPECT_EQ(counter.body, 0) << counter.body;
    EXPECT_EQ(server.Stop(), 0) << server.Output();
    PostgresConnection(cluster.Url()).ExecuteScript("DROP DATABASE " + name + " WITH (FORCE)");
}

// Stopped while it still waits for its database, the server stops at once.
TEST(PostgresServerStartTest, ServerWaitingForItsDatabaseStops) {
    PostgresDatabase cluster;
    TempDir data;
    ServerProcess server(data.Path(), {"--postgres", cluster.Url() + "_never"});
    RawAnswer read = SendRaw(server.Port(), "GET /v1/db/totalSeconds HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(read.status, 503u);
    EXPECT_EQ(read.fields["Retry-After"], "1");
    EXPECT_EQ(server.Stop(), 0) << server.Output();
}

}  // namespace
}  // namespace frogjump::server::testing
