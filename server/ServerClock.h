#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace frogjump::server {

// The server's time: the system clock, plus an offset that only tests move (--test-clock), so
// that a test can let a day pass for sessions and allowances without waiting for it.
class ServerClock {
  public:
    std::int64_t NowMilliseconds() const;
    std::int64_t NowSeconds() const { return NowMilliseconds() / 1000; }

    // A steady clock moved on as this one is.
    std::chrono::steady_clock::time_point SteadyNow() const {
        return std::chrono::steady_clock::now() +
               std::chrono::milliseconds(_offsetMilliseconds.load());
    }

    void Advance(std::int64_t milliseconds) { _offsetMilliseconds += milliseconds; }

  private:
    std::atomic<std::int64_t> _offsetMilliseconds{0};
};

}  // namespace frogjump::server
