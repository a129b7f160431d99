/*
 * Limits each client with a bucket that is refilled on demand from the time passed, so no timer is
 * needed. SecondsToWait holds the mutex throughout; Refill and Sweep rely on that.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace frogjump::server {

void RateLimiter::Refill(Bucket& bucket, Clock::time_point now) const {
    double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    bucket.tokens = std::min(static_cast<double>(_rate.burst),
                             bucket.tokens + std::max(0.0, seconds) * TokensPerSecond());
    bucket.updated = now;
}

void RateLimiter::Sweep(Clock::time_point now) {
    for (auto entry = _buckets.begin(); entry != _buckets.end();) {
        Refill(entry->second, now);
        // A full bucket equals the one a new client gets, so forgetting it changes no answer.
        bool full = entry->second.tokens >= static_cast<double>(_rate.burst);
        entry = full ? _buckets.erase(entry) : std::next(entry);
    }
    _sweepSize = std::max(FIRST_SWEEP_SIZE, 2 * _buckets.size());
}

std::int64_t RateLimiter::SecondsToWait(const std::string& client, Clock::time_point now) {
    std::lock_guard lock(_mutex);
    if (_buckets.size() >= _sweepSize) {
        Sweep(now);
    }
    auto [found, added] =
        _buckets.try_emplace(client, Bucket{static_cast<double>(_rate.burst), now});
    Bucket& bucket = found->second;
    Refill(bucket, now);
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    // Rounded up so that a whole token is there after the wait: at 30 per minute, 0.25 tokens lack
    // 0.75, which takes 1.5 seconds and is answered as 2.
    return static_cast<std::int64_t>(std::ceil((1 - bucket.tokens) / TokensPerSecond()));
}

}  // namespace frogjump::server
