#include "platform/hosted/http/Retrying.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "platform/engine/Runtime.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"

namespace frogjump::platform {
namespace {

constexpr int FIRST_DELAY_MS = 250;
constexpr int LONGEST_DELAY_MS = 4000;
// A last attempt just before the deadline still gets a chance to be answered.
constexpr auto SHORTEST_ATTEMPT = std::chrono::milliseconds(100);

}  // namespace

int RetryDelayMilliseconds(int retry, double random01) {
    int ceiling = LONGEST_DELAY_MS;
    if (retry < 5) {
        ceiling = std::min(LONGEST_DELAY_MS, FIRST_DELAY_MS << (retry - 1));
    }
    return static_cast<int>(ceiling * (0.5 + 0.5 * std::clamp(random01, 0.0, 1.0)));
}

std::chrono::milliseconds AttemptTimeout(double deadline, std::chrono::milliseconds longest) {
    auto left =
        std::chrono::milliseconds(static_cast<long long>((deadline - RuntimeSeconds()) * 1000));
    return std::clamp(left, SHORTEST_ATTEMPT, std::max(longest, SHORTEST_ATTEMPT));
}

double RuntimeSeconds() {
    return Runtime::Current().GetClock().Now();
}

double RandomFraction() {
    // Not the game's seeded generator: retries must not change which stages a seed gives.
    thread_local std::minstd_rand generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

void LogRetry(const BackendError& failure, int delayMilliseconds) {
    // The failure's message names the exchange.
    Log::Warning(fmt::format("{}; trying again in {} ms", failure.what(), delayMilliseconds));
}

}  // namespace frogjump::platform
