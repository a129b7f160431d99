/*
 * Decides whether a client may go on by keeping a bucket of tokens that refills with time. Both
 * public methods take the mutex and reach the bucket through one helper, which sweeps, creates and
 * refills as needed; the private methods therefore rely on the lock being held.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace frogjump::server {

void RateLimiter::Refill(Bucket& bucket, std::int64_t now) const {
    // A clock set back refills nothing rather than taking tokens away.
    auto elapsed = static_cast<double>(std::max<std::int64_t>(0, now - bucket.updated));
    bucket.tokens = std::min(static_cast<double>(_rate.burst),
                             bucket.tokens + elapsed * TokensPerMillisecond());
    // Keeping the later time stops a clock that went back from refilling the same stretch twice.
    bucket.updated = std::max(bucket.updated, now);
}

void RateLimiter::Sweep(std::int64_t now) {
    for (auto entry = _buckets.begin(); entry != _buckets.end();) {
        Refill(entry->second, now);
        // A full bucket equals a new client's, so forgetting it loses nothing; one in debt stays.
        bool full = entry->second.tokens >= static_cast<double>(_rate.burst);
        entry = full ? _buckets.erase(entry) : std::next(entry);
    }
    _sweepSize = std::max(FIRST_SWEEP_SIZE, 2 * _buckets.size());
}

RateLimiter::Bucket& RateLimiter::RefilledBucket(const std::string& client, std::int64_t now) {
    // Sweeping comes before the lookup, since it could otherwise erase the very bucket being
    // returned.
    if (_buckets.size() >= _sweepSize) {
        Sweep(now);
    }
    auto [found, added] =
        _buckets.try_emplace(client, Bucket{static_cast<double>(_rate.burst), now});
    Refill(found->second, now);
    return found->second;
}

std::int64_t RateLimiter::SecondsToWait(const std::string& client, std::int64_t nowMilliseconds,
                                        std::int64_t cost) {
    std::lock_guard lock(_mutex);
    Bucket& bucket = RefilledBucket(client, nowMilliseconds);
    if (bucket.tokens >= 1) {
        bucket.tokens -= static_cast<double>(cost);
        return 0;
    }
    // At 60 a minute and -0.5 tokens, 1.5 are lacking: 1500 ms, rounded up to 2 s.
    double milliseconds = (1 - bucket.tokens) / TokensPerMillisecond();
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(milliseconds / 1000)));
}

void RateLimiter::Charge(const std::string& client, std::int64_t tokens,
                         std::int64_t nowMilliseconds) {
    if (tokens <= 0) {
        return;
    }
    std::lock_guard lock(_mutex);
    RefilledBucket(client, nowMilliseconds).tokens -= static_cast<double>(tokens);
}

}  // namespace frogjump::server
