#include "platform/hosted/MainThread.h"

#include <coroutine>
#include <exception>

#include "platform/services/Log.h"

namespace frogjump::platform {
namespace {

// A coroutine that starts suspended and frees itself when it has run: the dispatcher only
// resumes coroutines, so work for the main thread travels as one.
struct PostedWork {
    struct promise_type {
        PostedWork get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {
            try {
                throw;
            } catch (const std::exception& error) {
                Log::Error(std::string("Unhandled error on the main thread: ") + error.what());
            } catch (...) {
                Log::Error("Unhandled error on the main thread");
            }
        }
    };
    std::coroutine_handle<> handle;
};

PostedWork Run(std::function<void()> work) {
    work();
    co_return;
}

}  // namespace

void PostToMainThread(Dispatcher& dispatcher, std::function<void()> work) {
    dispatcher.Post(Run(std::move(work)).handle);
}

}  // namespace frogjump::platform
