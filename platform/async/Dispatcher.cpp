/*
 * Moves coroutine handles from parked to queued to resumed, and owns their frames while they are
 * parked or queued. Any thread may add handles, but they run wherever RunPending is called. The
 * lock covers only the containers and is released before a coroutine is resumed or destroyed,
 * since either can call back in here.
 */
#include "platform/async/Dispatcher.h"

#include <vector>

namespace frogjump::platform {

void Dispatcher::Post(std::coroutine_handle<> continuation) {
    {
        std::lock_guard lock(_mutex);
        if (!_shutDown) {
            _queue.push_back(continuation);
            return;
        }
    }
    continuation.destroy();
}

void Dispatcher::Park(std::coroutine_handle<> waiter) {
    std::lock_guard lock(_mutex);
    _parked.insert(waiter.address());
}

void Dispatcher::Wake(std::coroutine_handle<> waiter) {
    std::lock_guard lock(_mutex);
    // Only a handle that was still parked is queued, so a second wake cannot resume it twice.
    if (_parked.erase(waiter.address()) != 0) {
        _queue.push_back(waiter);
    }
}

// Handles leave the queue one at a time, oldest first, before they run. The loop ends only on an
// empty queue, so a coroutine that reposts itself each time would hold it here.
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

void Dispatcher::Shutdown() {
    std::vector<std::coroutine_handle<>> unfinished;
    {
        std::lock_guard lock(_mutex);
        _shutDown = true;
        unfinished.assign(_queue.begin(), _queue.end());
        for (void* frame : _parked) {
            unfinished.push_back(std::coroutine_handle<>::from_address(frame));
        }
        _queue.clear();
        _parked.clear();
    }
    // Outside the lock: a frame's locals may post or complete results as they go.
    for (std::coroutine_handle<> coroutine : unfinished) {
        coroutine.destroy();
    }
}

bool Dispatcher::HasPending() const {
    std::lock_guard lock(_mutex);
    return !_queue.empty();
}

}  // namespace frogjump::platform
