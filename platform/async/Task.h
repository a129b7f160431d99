#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>

#include "platform/async/TaskState.h"

namespace frogjump::platform {

template <class T>
class Task;

namespace detail {

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>(CurrentDispatcher());

    Task<T> get_return_object() { return Task<T>(state); }
    // Eager: the body runs synchronously up to its first real wait.
    std::suspend_never initial_suspend() noexcept { return {}; }
    // The frame frees itself when the body ends; the result lives on in the shared state.
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->SetException(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    void return_value(T value) { this->state->SetValue(std::move(value)); }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() { state->SetValue(); }
};

}  // namespace detail

// An awaitable asynchronous operation, written as a coroutine returning Task<T>. It starts
// eagerly; a caller that awaits an unfinished task resumes on the main thread during the frame
// loop, whichever thread finished it. Errors are exceptions, rethrown to every awaiter. A task
// may be awaited by several callers. Dropping a task does not cancel it (`Forget` says so at
// the call site); a failure that nobody awaited is logged at error level. A coroutine waiting
// on a result that is never set stays suspended until the runtime ends, which frees it.
template <class T = void>
class [[nodiscard]] Task {
  public:
    using promise_type = detail::TaskPromise<T>;

    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : _state(std::move(state)) {}

    bool IsCompleted() const { return _state->IsDone(); }
    bool IsFaulted() const { return _state->IsFaulted(); }
    // The result of a finished task; rethrows its failure.
    T Result() const { return _state->Result(); }
    // Lets the operation run on by itself.
    void Forget() const {}

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<detail::TaskState<T>> state;
            bool await_ready() const { return state->IsDone(); }
            bool await_suspend(std::coroutine_handle<> waiter) { return state->AddWaiter(waiter); }
            T await_resume() { return state->Result(); }
        };
        return Awaiter{_state};
    }

  private:
    std::shared_ptr<detail::TaskState<T>> _state;
};

// A one-shot result that any thread may set; its task completes when it is set.
template <class T = void>
class Completion {
  public:
    Completion() : _state(std::make_shared<detail::TaskState<T>>(CurrentDispatcher())) {}

    template <class U = T>
    requires(!std::is_void_v<U>) void SetResult(U value) const {
        _state->SetValue(std::move(value));
    }
    void SetResult() const requires std::is_void_v<T> { _state->SetValue(); }
    void SetException(std::exception_ptr error) const { _state->SetException(std::move(error)); }
    bool IsCompleted() const { return _state->IsDone(); }
    Task<T> GetTask() const { return Task<T>(_state); }
    bool operator==(const Completion& other) const { return _state == other._state; }

  private:
    std::shared_ptr<detail::TaskState<T>> _state;
};

// A task that has already finished with `value`.
template <class T>
Task<T> FromResult(T value) {
    Completion<T> completion;
    completion.SetResult(std::move(value));
    return completion.GetTask();
}

}  // namespace frogjump::platform
