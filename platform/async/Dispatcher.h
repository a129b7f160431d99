#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>

namespace frogjump::platform {

// The main thread's queue of coroutines to resume. Any thread may post; the frame loop drains
// it on the main thread, so waiters never resume on the thread that completed their result.
class Dispatcher {
  public:
    void Post(std::coroutine_handle<> continuation);
    // Resumes everything posted, including what is posted while it runs.
    void RunPending();
    bool HasPending() const;
    // Frees the coroutines still queued, which will never run: used when the runtime ends.
    void DiscardPending();

  private:
    mutable std::mutex _mutex;
    std::deque<std::coroutine_handle<>> _queue;
};

}  // namespace frogjump::platform

namespace frogjump::platform {

// The dispatcher of the current runtime; results completed later are handed to it.
std::shared_ptr<Dispatcher> CurrentDispatcher();

}  // namespace frogjump::platform
