#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace frogjump::platform {

// The ad service's own thread: its events reach the game from here, as those of real ad
// services do. A manual worker runs nothing by itself; tests advance its clock to run what is
// due on the test's thread, so every order of events can be played deterministically. A worker
// on the runtime clock waits on the current runtime's clock and runs its jobs in the frame loop,
// on the main thread: a headless run that steps frames faster than real time sees its ads load
// and close in game time; jobs still waiting when that runtime ends are dropped with it.
class AdWorker {
  public:
    enum class Mode { Thread, Manual, RuntimeClock };
    using Milliseconds = std::chrono::milliseconds;

    explicit AdWorker(Mode mode);
    ~AdWorker();
    AdWorker(const AdWorker&) = delete;
    AdWorker& operator=(const AdWorker&) = delete;

    // Safe from any thread, but on the runtime clock only from the main thread of a running
    // runtime. Jobs run in order of due time, equal times in posting order.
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
    // Read by the jobs waiting on the runtime clock, which may outlive the worker.
    std::shared_ptr<std::atomic<bool>> _stopped = std::make_shared<std::atomic<bool>>(false);
    // The clock of a manual worker; it only moves when a test advances it.
    TimePoint _manualNow{};
    std::thread _thread;
};

}  // namespace frogjump::platform
