#include "platform/async/Dispatcher.h"

namespace frogjump::platform {

void Dispatcher::Post(std::coroutine_handle<> continuation) {
    std::lock_guard lock(_mutex);
    _queue.push_back(continuation);
}

void Dispatcher::RunPending() {
    while (true) {
        std::coroutine_handle<> next;
        {
            std::lock_guard lock(_mutex);
            if (_queue.empty()) {
                return;
            }
            next = _queue.front();
            _queue.pop_front();
        }
        next.resume();
    }
}

void Dispatcher::DiscardPending() {
    std::deque<std::coroutine_handle<>> queue;
    {
        std::lock_guard lock(_mutex);
        queue.swap(_queue);
    }
    for (std::coroutine_handle<> continuation : queue) {
        continuation.destroy();
    }
}

bool Dispatcher::HasPending() const {
    std::lock_guard lock(_mutex);
    return !_queue.empty();
}

}  // namespace frogjump::platform
