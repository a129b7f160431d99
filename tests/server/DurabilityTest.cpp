#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "tests/server/ServerFixture.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

using DurabilityTest = ServerFixture;

// Kills the server with SIGKILL while clients contribute; after a restart on the same data
// folder every acknowledged contribution must be there.
TEST_F(DurabilityTest, AcknowledgedContributionsSurviveKill9) {
    constexpr int CLIENTS = 8;
    constexpr int ACKNOWLEDGED_BEFORE_KILL = 400;
    constexpr int MAX_CALLS_PER_CLIENT = 5000;  // bounds the load if the kill never comes
    std::vector<TestPlayer> players;
    for (int i = 0; i < CLIENTS; ++i) {
        players.push_back(SignUp(*_client, "k" + std::to_string(i)));
    }
    std::mutex mutex;
    std::condition_variable progress;
    std::map<std::string, int> acknowledged;  // uid -> calls answered 200
    int total = 0;
    std::vector<std::thread> threads;
    for (const TestPlayer& player : players) {
        threads.emplace_back([&, player] {
            try {
                HttpClient client(_server->Port());
                for (int call = 0; call < MAX_CALLS_PER_CLIENT; ++call) {
                    if (client
                            .Call("contribute", {{"value", 1}, {"testUid", player.uid}},
                                  player.sessionToken)
                            .status != 200) {
                        return;
                    }
                    std::lock_guard lock(mutex);
                    ++acknowledged[player.uid];
                    ++total;
                    progress.notify_all();
                }
            } catch (const std::exception&) {
                // The server died under this client.
            }
        });
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(progress.wait_for(lock, std::chrono::seconds(60),
                                      [&] { return total >= ACKNOWLEDGED_BEFORE_KILL; }));
    }
    _server->Kill();
    for (auto& thread : threads) {
        thread.join();
    }

    ServerProcess restarted(_data.Path());
    HttpClient client(restarted.Port());
    Json contributions = client.Get("/v1/db/contributions").body;
    std::map<std::string, int> stored;
    std::int64_t storedSum = 0;
    for (const auto& [key, gift] : contributions.items()) {
        ++stored[gift.at("uid").get<std::string>()];
        storedSum += gift.at("contribution").get<std::int64_t>();
    }
    for (const auto& [uid, count] : acknowledged) {
        EXPECT_GE(stored[uid], count) << uid;
        // At most the one call per client that was in flight may be there unacknowledged.
        EXPECT_LE(stored[uid], count + 1) << uid;
    }
    EXPECT_EQ(client.Get("/v1/db/totalSeconds").body, storedSum);
}

}  // namespace
}  // namespace frogjump::server::testing
