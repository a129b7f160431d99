#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/ServerLimits.h"

namespace frogjump::server {

// A token bucket per client: an address, or a player's uid. Thread-safe. Times are the server's
// clock in milliseconds, so that tests move them on rather than wait.
//
// A request whose cost is known only once it is served (the rows of a read) takes its first
// token on arrival and the rest afterwards with Charge, which may leave the bucket in debt: the
// client then waits until it has paid it off.
class RateLimiter {
  public:
    explicit RateLimiter(Rate rate) : _rate(rate) {}

    // 0 when `client` may go on, which takes `cost` tokens; else the whole seconds until it may.
    // A client with at least one token may go on whatever the cost.
    std::int64_t SecondsToWait(const std::string& client, std::int64_t nowMilliseconds,
                               std::int64_t cost = 1);
    // Takes `tokens` more from `client`, below zero if need be.
    void Charge(const std::string& client, std::int64_t tokens, std::int64_t nowMilliseconds);

  private:
    struct Bucket {
        double tokens;
        std::int64_t updated;
    };
    // Past this many clients, the buckets that have filled up again are forgotten; the next
    // sweep waits until the map has doubled, so that sweeping stays cheap per call.
    static constexpr std::size_t FIRST_SWEEP_SIZE = 10000;

    double TokensPerMillisecond() const {
        return static_cast<double>(_rate.perMinute) / (60 * 1000);
    }
    Bucket& RefilledBucket(const std::string& client, std::int64_t now);
    void Refill(Bucket& bucket, std::int64_t now) const;
    void Sweep(std::int64_t now);

    Rate _rate;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
    std::size_t _sweepSize = FIRST_SWEEP_SIZE;
};

}  // namespace frogjump::server
