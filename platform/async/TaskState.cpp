/*
 * Implements the one-shot result behind tasks: waiters register until a value or an error arrives,
 * then go to the dispatcher to be resumed. The done flag, error and waiter list change under one
 * mutex, so a result can be set only once and no waiter is missed.
 */
#include "platform/async/TaskState.h"

#include <stdexcept>
#include <string>

#include "platform/services/Log.h"

namespace frogjump::platform::detail {

namespace {

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

}  // namespace

TaskStateBase::~TaskStateBase() {
    if (_error && !_observed) {
        Log::Error("Unhandled error in a task: " + Describe(_error));
    }
}

bool TaskStateBase::IsDone() const {
    std::lock_guard lock(_mutex);
    return _done;
}

// Asking this does not count as observing the error, so a failure only checked here is still
// logged at the end.
bool TaskStateBase::IsFaulted() const {
    std::lock_guard lock(_mutex);
    return _done && _error;
}

bool TaskStateBase::AddWaiter(std::coroutine_handle<> waiter) {
    std::lock_guard lock(_mutex);
    if (_done) {
        return false;
    }
    _waiters.push_back(waiter);
    // Parking happens before the lock is released; a completion on another thread could otherwise
    // call Wake before the handle is parked, and the waiter would never be queued.
    _dispatcher->Park(waiter);
    return true;
}

void TaskStateBase::SetException(std::exception_ptr error) {
    std::unique_lock lock(_mutex);
    ThrowIfAlreadyDone();
    _error = std::move(error);
    FinishLocked(lock);
}

// Expects the lock held and returns with it released.
void TaskStateBase::FinishLocked(std::unique_lock<std::mutex>& lock) {
    _done = true;
    std::vector<std::coroutine_handle<>> waiters = std::move(_waiters);
    _waiters.clear();
    lock.unlock();
    for (std::coroutine_handle<> waiter : waiters) {
        _dispatcher->Wake(waiter);
    }
}

void TaskStateBase::ThrowIfAlreadyDone() const {
    if (_done) {
        throw std::logic_error("the result of this task has already been set");
    }
}

// Returns normally only for a finished task without an error, which lets Result() read the value
// afterwards.
void TaskStateBase::RethrowIfFailed() {
    std::unique_lock lock(_mutex);
    if (!_done) {
        throw std::logic_error("the task has not finished yet");
    }
    if (_error) {
        _observed = true;
        std::exception_ptr error = _error;
        lock.unlock();
        std::rethrow_exception(error);
    }
}

}  // namespace frogjump::platform::detail
