#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace frogjump::platform {

// The main thread's queue of coroutines to resume. Any thread may post; the frame loop drains
// it on the main thread, so waiters never resume on the thread that completed their result.
// It also knows every coroutine that is suspended on a result still to come, so that the
// runtime can free them all when it ends.
class Dispatcher {
  public:
    // Queues work for the main thread; after Shutdown it is freed at once instead.
    void Post(std::coroutine_handle<> continuation);
    // A coroutine now waits on a result that is not there yet.
    void Park(std::coroutine_handle<> waiter);
    // Its result has come: the parked coroutine is queued. Once Shutdown has freed it, nothing
    // happens.
    void Wake(std::coroutine_handle<> waiter);
    // Resumes everything posted, including what is posted while it runs.
    void RunPending();
    bool HasPending() const;
    // Frees every coroutine still queued or parked, none of which will run again: used when
    // the runtime ends.
    void Shutdown();

  private:
    mutable std::mutex _mutex;
    std::deque<std::coroutine_handle<>> _queue;
    // By frame address.
    std::unordered_set<void*> _parked;
    bool _shutDown = false;
};

}  // namespace frogjump::platform

namespace frogjump::platform {

// The dispatcher of the current runtime; results completed later are handed to it.
std::shared_ptr<Dispatcher> CurrentDispatcher();

}  // namespace frogjump::platform
