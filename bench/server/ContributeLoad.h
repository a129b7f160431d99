#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/server/Latencies.h"
#include "tests/server/support/HttpClient.h"

namespace frogjump::bench {

struct ContributeLoadResult {
    long acknowledged = 0;
    std::int64_t acknowledgedSeconds = 0;
    // Answered, but not with a result.
    long refused = 0;
    // No answer (connection or timeout): the call may or may not have counted.
    long transportErrors = 0;
    std::string firstRefusal;
    std::string firstTransportError;
    std::vector<Duration> latencies;  // of the acknowledged calls
    double seconds = 0;
};

// One "contribute" call of one second after another on each of `connections` connections, for
// `duration` or until `stop` is set; with an `interval`, each connection starts a call every
// `interval` instead of as soon as the last one is answered. Connection i calls as players i,
// i + connections, ... in turn, each until the seconds it may give are spent. The connections
// take turns among the servers' `ports`.
ContributeLoadResult RunContributeLoad(const std::vector<std::uint16_t>& ports,
                                       const std::vector<server::testing::TestPlayer>& players,
                                       std::size_t connections, std::chrono::seconds duration,
                                       std::chrono::milliseconds interval,
                                       const std::atomic<bool>& stop);

}  // namespace frogjump::bench
