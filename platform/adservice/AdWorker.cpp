/*
 * Runs posted jobs after a delay in one of three modes: on an own thread, on a clock moved by
 * hand, or through the runtime's Delay. The first two share a list sorted by due time and guarded
 * by the mutex, which is released while a job runs so that the job can post more. Stopping
 * discards what has not started.
 */
#include "platform/adservice/AdWorker.h"

#include <algorithm>
#include <stdexcept>

#include "platform/async/Delay.h"

namespace frogjump::platform {

namespace {

// Holds its own share of the flag, because the delay may end after the worker has been destroyed.
Task<> RunOnRuntimeClock(AdWorker::Milliseconds delay, std::shared_ptr<std::atomic<bool>> stopped,
                         std::function<void()> job) {
    co_await Delay(static_cast<int>(std::max(delay, AdWorker::Milliseconds(0)).count()));
    if (!*stopped) {
        job();
    }
}

}  // namespace

AdWorker::AdWorker(Mode mode) : _mode(mode) {
    if (_mode == Mode::Thread) {
        _thread = std::thread([this] { Loop(); });
    }
}

AdWorker::~AdWorker() {
    Stop();
}

void AdWorker::Post(Milliseconds delay, std::function<void()> job) {
    if (_mode == Mode::RuntimeClock) {
        if (!*_stopped) {
            RunOnRuntimeClock(delay, _stopped, std::move(job)).Forget();
        }
        return;
    }
    std::lock_guard lock(_mutex);
    if (_stopping) {
        return;
    }
    TimePoint now = _mode == Mode::Thread ? std::chrono::steady_clock::now() : _manualNow;
    Job entry{now + std::max(delay, Milliseconds(0)), _nextOrder++, std::move(job)};
    // Equal due times run in posting order: with jobs due at 5 and 10, a new one due at 5 goes
    // between them.
    auto position =
        std::upper_bound(_jobs.begin(), _jobs.end(), entry, [](const Job& a, const Job& b) {
            return a.due < b.due || (a.due == b.due && a.order < b.order);
        });
    _jobs.insert(position, std::move(entry));
    _wake.notify_one();
}

int AdWorker::Advance(Milliseconds elapsed) {
    RequireManual("Advance");
    TimePoint limit;
    {
        std::lock_guard lock(_mutex);
        limit = _manualNow + elapsed;
    }
    // From clock 0 with a job due at 100 that posts another with delay 100, advancing by 250 runs
    // both, at 100 and 200, returns 2 and leaves the clock at 250.
    int ran = RunDueBy(limit);
    std::lock_guard lock(_mutex);
    _manualNow = limit;
    return ran;
}

int AdWorker::RunAll() {
    RequireManual("RunAll");
    // Runs until the list is empty, so a job that keeps posting a successor would never let this
    // return. The clock stays at the latest due time reached.
    return RunDueBy(TimePoint::max());
}

int AdWorker::RunDueBy(TimePoint limit) {
    int ran = 0;
    while (true) {
        std::function<void()> job;
        {
            std::lock_guard lock(_mutex);
            if (_jobs.empty() || _jobs.front().due > limit) {
                return ran;
            }
            // Jobs posted by this one count their delay from its due time.
            _manualNow = std::max(_manualNow, _jobs.front().due);
            job = std::move(_jobs.front().run);
            _jobs.erase(_jobs.begin());
        }
        job();
        ++ran;
    }
}

void AdWorker::Stop() {
    {
        std::lock_guard lock(_mutex);
        // Set under the mutex, so the loop cannot miss it between testing the flag and going to
        // sleep.
        _stopping = true;
        _jobs.clear();
    }
    *_stopped = true;
    _wake.notify_all();
    if (_thread.joinable()) {
        // Waits for a job already running to finish. A repeated stop finds nothing to join.
        _thread.join();
    }
}

void AdWorker::Loop() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (_jobs.empty()) {
            _wake.wait(lock);
            continue;
        }
        if (TimePoint due = _jobs.front().due; std::chrono::steady_clock::now() < due) {
            // Woken again by a new job, a stop or the due time; look afresh in every case.
            _wake.wait_until(lock, due);
            continue;
        }
        // Taken out of the list before unlocking, since a concurrent post may put another job at
        // the front.
        std::function<void()> job = std::move(_jobs.front().run);
        _jobs.erase(_jobs.begin());
        lock.unlock();
        job();
        lock.lock();
    }
}

void AdWorker::RequireManual(const char* operation) const {
    if (_mode != Mode::Manual) {
        throw std::logic_error(std::string("AdWorker::") + operation +
                               " drives a manual worker only; this one runs on its own thread");
    }
}

}  // namespace frogjump::platform
