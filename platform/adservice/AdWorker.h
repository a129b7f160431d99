#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace frogjump::platform {

// The ad service's own thread: its events reach the game from here, as those of real ad
// services do. A manual worker runs nothing by itself; tests advance its clock to run what is
// due on the test's thread, so every order of events can be played deterministically.
class AdWorker {
  public:
    enum class Mode { Thread, Manual };
    using Milliseconds = std::chrono::milliseconds;

    explicit AdWorker(Mode mode);
    ~AdWorker();
    AdWorker(const AdWorker&) = delete;
    AdWorker& operator=(const AdWorker&) = delete;

    // Safe from any thread. Jobs run in order of due time, equal times in posting order.
    void Post(Milliseconds delay, std::function<void()> job);
    // Manual mode: moves the worker's clock on by `elapsed` and runs every job due by then,
    // including jobs that those post. Returns how many ran.
    int Advance(Milliseconds elapsed);
    // Manual mode: runs jobs until none is left, however far ahead they are due.
    int RunAll();
    // Drops jobs not yet run and, in thread mode, waits for the running one to end.
    void Stop();

  private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Job {
        TimePoint due;
        uint64_t order;
        std::function<void()> run;
    };

    void Loop();
    int RunDueBy(TimePoint limit);
    void RequireManual(const char* operation) const;

    const Mode _mode;
    std::mutex _mutex;
    std::condition_variable _wake;
    // Kept sorted by (due, order).
    std::vector<Job> _jobs;
    uint64_t _nextOrder = 0;
    bool _stopping = false;
    // The clock of a manual worker; it only moves when a test advances it.
    TimePoint _manualNow{};
    std::thread _thread;
};

}  // namespace frogjump::platform
