#include "bench/server/ContributeLoad.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <thread>

namespace frogjump::bench {
namespace {

using Clock = std::chrono::steady_clock;
using server::testing::HttpClient;
using server::testing::TestPlayer;

// After a failed connection, so that a server that is gone is not called in a busy loop.
constexpr auto RECONNECT_PAUSE = std::chrono::milliseconds(10);

class Tally {
  public:
    void Acknowledged(Duration latency) {
        std::lock_guard lock(_mutex);
        ++_result.acknowledged;
        ++_result.acknowledgedSeconds;
        _result.latencies.push_back(latency);
    }
    void Refused(const server::testing::HttpAnswer& answer) {
        std::lock_guard lock(_mutex);
        if (_result.refused++ == 0) {
            _result.firstRefusal = fmt::format("{} {}", answer.status, answer.body.dump());
        }
    }
    void TransportError(const std::exception& error) {
        std::lock_guard lock(_mutex);
        if (_result.transportErrors++ == 0) {
            _result.firstTransportError = error.what();
        }
    }
    ContributeLoadResult Take() { return std::move(_result); }

  private:
    std::mutex _mutex;
    ContributeLoadResult _result;
};

void Contribute(std::uint16_t port, const TestPlayer& player, Clock::time_point end,
                std::chrono::milliseconds interval, const std::atomic<bool>& stop, Tally& tally) {
    std::optional<HttpClient> client;
    auto next = Clock::now();
    while (!stop && Clock::now() < end) {
        if (interval.count() > 0) {
            std::this_thread::sleep_until(next);
            auto now = Clock::now();
            // On time, the schedule holds; a call that ran a whole interval late delays the
            // rest, and the missed calls are not made up for.
            next = now - next < interval ? next + interval : now + interval;
        }
        if (!client) {
            client.emplace(port);
        }
        auto before = Clock::now();
        try {
            auto answer = client->Call("contribute", {{"value", 1}, {"testUid", player.uid}},
                                       player.sessionToken);
            if (answer.status == 200 && answer.body.contains("result")) {
                tally.Acknowledged(Clock::now() - before);
            } else {
                tally.Refused(answer);
            }
        } catch (const std::exception& error) {
            tally.TransportError(error);
            client.reset();
            std::this_thread::sleep_for(RECONNECT_PAUSE);
        }
    }
}

}  // namespace

ContributeLoadResult RunContributeLoad(const std::vector<std::uint16_t>& ports,
                                       const std::vector<TestPlayer>& players,
                                       std::chrono::seconds duration,
                                       std::chrono::milliseconds interval,
                                       const std::atomic<bool>& stop) {
    Tally tally;
    auto start = Clock::now();
    auto end = start + duration;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < players.size(); ++i) {
        threads.emplace_back([&, i] {
            Contribute(ports[i % ports.size()], players[i], end, interval, stop, tally);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ContributeLoadResult result = tally.Take();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace frogjump::bench
