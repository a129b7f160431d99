#pragma once

#include <cstdint>

#include "bench/server/Latencies.h"

namespace frogjump::bench {

struct FanoutResult {
    int watchers = 0;
    double bytesPerIdleWatcher = 0;  // growth of the server's resident memory per watcher
    double lastReceivedMs = 0;       // from the call that changed the counter
    double medianReceivedMs = 0;
    int missed = 0;
};

// Opens `watchers` live watches of "/totalSeconds", waits until each has its first value, then
// changes the counter once and times how long until every watcher has the new value.
FanoutResult MeasureFanout(std::uint16_t port, int serverPid, int watchers);

}  // namespace frogjump::bench
