#include "bench/server/ContributeLoad.h"

#include <fmt/format.h>

#include <optional>
#include <thread>

#include "bench/server/RepeatedRequest.h"

namespace frogjump::bench {
namespace {

using Clock = std::chrono::steady_clock;
using server::testing::TestPlayer;

// After a failed connection, so that a server that is gone is not called in a busy loop.
constexpr auto RECONNECT_PAUSE = std::chrono::milliseconds(10);

// A "contribute" of one second by `player`, as the game sends it.
std::string ContributeRequest(const TestPlayer& player) {
    std::string body = protocol::DumpJson({{"data", {{"value", 1}, {"testUid", player.uid}}}});
    return fmt::format(
        "POST /v1/functions/contribute HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/json\r\nAuthorization: Bearer {}\r\nContent-Length: {}\r\n\r\n{}",
        player.sessionToken, body.size(), body);
}

// A player may give only the seconds the game lets one earn; past them, the calls are refused
// with this status, and the connection goes on as its next player.
constexpr unsigned ALLOWANCE_SPENT = 403;

bool Acknowledged(const Answer& answer) {
    if (answer.status != 200) {
        return false;
    }
    auto body = protocol::ParseJson(answer.body);
    return body && body->is_object() && body->contains("result");
}

// Each connection keeps its own tally, so that counting takes no lock during the load.
void Contribute(std::uint16_t port, std::size_t source,
                const std::vector<const TestPlayer*>& players, Clock::time_point end,
                std::chrono::milliseconds interval, const std::atomic<bool>& stop,
                ContributeLoadResult& tally) {
    std::size_t player = 0;
    std::optional<RepeatedRequest> call;
    call.emplace(port, ContributeRequest(*players[player]), source);
    auto next = Clock::now();
    while (!stop && Clock::now() < end) {
        if (interval.count() > 0) {
            std::this_thread::sleep_until(next);
            auto now = Clock::now();
            // On time, the schedule holds; a call that ran a whole interval late delays the
            // rest, and the missed calls are not made up for.
            next = now - next < interval ? next + interval : now + interval;
        }
        auto before = Clock::now();
        try {
            Answer answer = call->Send();
            if (Acknowledged(answer)) {
                ++tally.acknowledged;
                ++tally.acknowledgedSeconds;
                tally.latencies.push_back(Clock::now() - before);
                continue;
            }
            if (tally.refused++ == 0) {
                tally.firstRefusal = fmt::format("{} {}", answer.status, answer.body);
            }
            if (answer.status == ALLOWANCE_SPENT && player + 1 < players.size()) {
                call.emplace(port, ContributeRequest(*players[++player]), source);
            }
        } catch (const std::exception& error) {
            if (tally.transportErrors++ == 0) {
                tally.firstTransportError = error.what();
            }
            std::this_thread::sleep_for(RECONNECT_PAUSE);
        }
    }
}

void Add(ContributeLoadResult& total, ContributeLoadResult part) {
    total.acknowledged += part.acknowledged;
    total.acknowledgedSeconds += part.acknowledgedSeconds;
    total.refused += part.refused;
    total.transportErrors += part.transportErrors;
    if (total.firstRefusal.empty()) {
        total.firstRefusal = std::move(part.firstRefusal);
    }
    if (total.firstTransportError.empty()) {
        total.firstTransportError = std::move(part.firstTransportError);
    }
    total.latencies.insert(total.latencies.end(), part.latencies.begin(), part.latencies.end());
}

}  // namespace

ContributeLoadResult RunContributeLoad(const std::vector<std::uint16_t>& ports,
                                       const std::vector<TestPlayer>& players,
                                       std::size_t connections, std::chrono::seconds duration,
                                       std::chrono::milliseconds interval,
                                       const std::atomic<bool>& stop) {
    std::vector<std::vector<const TestPlayer*>> playersOf(connections);
    for (std::size_t i = 0; i < players.size(); ++i) {
        playersOf[i % connections].push_back(&players[i]);
    }
    std::vector<ContributeLoadResult> tallies(connections);
    auto start = Clock::now();
    auto end = start + duration;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] {
            Contribute(ports[i % ports.size()], i, playersOf[i], end, interval, stop, tallies[i]);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ContributeLoadResult result;
    for (ContributeLoadResult& tally : tallies) {
        Add(result, std::move(tally));
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace frogjump::bench
