#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/Delay.h"
#include "platform/async/Task.h"
#include "platform/hosted/BackendError.h"

namespace frogjump::platform {

// The wait before the `retry`-th repeat: exponential from 250 ms, at most 4 s, of which a random
// half (`random01` in [0, 1)) is left out, so that clients that failed together do not come
// back together.
int RetryDelayMilliseconds(int retry, double random01);

// The runtime clock, in seconds; retries count their budget on it, as the player waits on it.
double RuntimeSeconds();
double RandomFraction();
void LogRetry(const BackendError& failure, int delayMilliseconds);

// The time limit of an attempt that may take `longest` but must end by `deadline` (runtime
// seconds); never zero, which would be none.
std::chrono::milliseconds AttemptTimeout(double deadline, std::chrono::milliseconds longest);

// Runs `attempt` until it succeeds, fails for good (BackendError::IsTransient), or the next wait
// would pass `budget` of runtime-clock time since the first attempt; then the last failure is the
// result. Each attempt is handed its time limit: what is left of the budget, at most
// `attemptTimeout`, so that the whole wait stays within the budget. Waits run on the runtime
// clock, so the headless driver steps them.
template <class T>
Task<T> Retrying(std::function<Task<T>(std::chrono::milliseconds)> attempt,
                 std::chrono::milliseconds budget, std::chrono::milliseconds attemptTimeout) {
    double deadline = RuntimeSeconds() + budget.count() / 1000.0;
    for (int retry = 1;; ++retry) {
        std::optional<BackendError> failure;
        try {
            co_return co_await attempt(AttemptTimeout(deadline, attemptTimeout));
        } catch (const BackendError& error) {
            if (!error.IsTransient()) {
                throw;
            }
            failure = error;
        }
        int delay = RetryDelayMilliseconds(retry, RandomFraction());
        if (RuntimeSeconds() + delay / 1000.0 > deadline) {
            throw *failure;
        }
        LogRetry(*failure, delay);
        co_await Delay(delay);
    }
}

}  // namespace frogjump::platform
