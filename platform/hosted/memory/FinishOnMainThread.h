#pragma once

#include <exception>
#include <optional>

#include "platform/async/Task.h"
#include "platform/hosted/MainThread.h"

namespace frogjump::platform {

// Runs `work` now and hands its outcome (a value or the exception it threw) to the returned
// task on the main thread, as a network answer would arrive: the in-memory services change
// their state at once but never finish a task before the frame loop runs continuations.
template <class T, class Work>
Task<T> FinishOnMainThread(Dispatcher& dispatcher, Work work) {
    Completion<T> completion;
    std::optional<T> value;
    std::exception_ptr error;
    try {
        value.emplace(work());
    } catch (...) {
        error = std::current_exception();
    }
    PostToMainThread(dispatcher, [completion, value, error] {
        if (error) {
            completion.SetException(error);
        } else {
            completion.SetResult(*value);
        }
    });
    return completion.GetTask();
}

}  // namespace frogjump::platform
