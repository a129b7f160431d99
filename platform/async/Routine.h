#pragma once

#include <coroutine>
#include <exception>

namespace frogjump::platform {

// A per-frame routine of a component (see Component::StartRoutine): a coroutine that runs at
// once up to its first `co_await NextFrame()` and continues once per frame from there.
class Routine {
  public:
    struct promise_type {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Kept suspended at the end so that the scheduler sees it finished and frees it.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = nullptr; }
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (_handle) {
            _handle.destroy();
        }
    }

    std::coroutine_handle<> Release() {
        std::coroutine_handle<> handle = _handle;
        _handle = nullptr;
        return handle;
    }

  private:
    explicit Routine(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    std::coroutine_handle<promise_type> _handle;
};

// Waits until the next frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

}  // namespace frogjump::platform
