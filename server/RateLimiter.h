#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/ServerLimits.h"

namespace frogjump::server {

// A token bucket per client address. Thread-safe.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(Rate rate) : _rate(rate) {}

    // 0 when `client` may go on, which spends one token; else the whole seconds until it may.
    std::int64_t SecondsToWait(const std::string& client, Clock::time_point now);

  private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    // Past this many addresses, the buckets that have filled up again are forgotten; the next
    // sweep waits until the map has doubled, so that sweeping stays cheap per call.
    static constexpr std::size_t FIRST_SWEEP_SIZE = 10000;

    double TokensPerSecond() const { return static_cast<double>(_rate.perMinute) / 60; }
    void Refill(Bucket& bucket, Clock::time_point now) const;
    void Sweep(Clock::time_point now);

    Rate _rate;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
    std::size_t _sweepSize = FIRST_SWEEP_SIZE;
};

}  // namespace frogjump::server
