#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/async/Dispatcher.h"

namespace frogjump::platform::detail {

// The shared result of a task: set once, from any thread; every waiter is handed to the main
// thread's dispatcher when it is set. A failure that nobody looked at is logged at error level
// when the last reference goes, so a fire-and-forget failure never disappears silently.
class TaskStateBase {
  public:
    explicit TaskStateBase(std::shared_ptr<Dispatcher> dispatcher)
        : _dispatcher(std::move(dispatcher)) {}
    ~TaskStateBase();
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    bool IsDone() const;
    bool IsFaulted() const;
    // False when the result is already there, so the caller goes on without suspending.
    bool AddWaiter(std::coroutine_handle<> waiter);
    void SetException(std::exception_ptr error);

  protected:
    // Call with the value stored; marks the state done and wakes the waiters.
    void FinishLocked(std::unique_lock<std::mutex>& lock);
    void ThrowIfAlreadyDone() const;
    // Marks the failure as seen and rethrows it.
    void RethrowIfFailed();

    mutable std::mutex _mutex;

  private:
    bool _done = false;
    bool _observed = false;
    std::exception_ptr _error;
    std::vector<std::coroutine_handle<>> _waiters;
    std::shared_ptr<Dispatcher> _dispatcher;
};

template <class T>
class TaskState : public TaskStateBase {
  public:
    using TaskStateBase::TaskStateBase;

    void SetValue(T value) {
        std::unique_lock lock(_mutex);
        ThrowIfAlreadyDone();
        _value.emplace(std::move(value));
        FinishLocked(lock);
    }
    T Result() {
        RethrowIfFailed();
        std::lock_guard lock(_mutex);
        return *_value;
    }

  private:
    std::optional<T> _value;
};

template <>
class TaskState<void> : public TaskStateBase {
  public:
    using TaskStateBase::TaskStateBase;

    void SetValue() {
        std::unique_lock lock(_mutex);
        ThrowIfAlreadyDone();
        FinishLocked(lock);
    }
    void Result() { RethrowIfFailed(); }
};

}  // namespace frogjump::platform::detail
