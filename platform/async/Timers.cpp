/*
 * Turns a time on the runtime clock into a task that completes when a frame reaches it. At files a
 * completion in a sorted list, FireDue completes the entries whose time has come, and Delay adds
 * milliseconds to the clock's current time and passes the sum to At.
 */
#include "platform/async/Timers.h"

#include <algorithm>

#include "platform/async/Delay.h"
#include "platform/engine/Runtime.h"
#include "platform/services/Clock.h"

namespace frogjump::platform {

Task<> Timers::At(double dueSeconds) {
    Completion<> completion;
    // Kept sorted by due time; equal times fire in the order they were asked for.
    auto position = std::upper_bound(
        _pending.begin(), _pending.end(), dueSeconds,
        [](double due, const Pending& pending) { return due < pending.dueSeconds; });
    _pending.insert(position, Pending{dueSeconds, completion});
    return completion.GetTask();
}

void Timers::FireDue(double nowSeconds) {
    auto firstLater = std::find_if(_pending.begin(), _pending.end(), [&](const Pending& pending) {
        return pending.dueSeconds > nowSeconds;
    });
    // The due entries leave the list before any is completed, so an At call made during completion
    // cannot disturb this loop.
    std::vector<Pending> due(std::make_move_iterator(_pending.begin()),
                             std::make_move_iterator(firstLater));
    _pending.erase(_pending.begin(), firstLater);
    for (Pending& pending : due) {
        pending.completion.SetResult();
    }
}

Task<> Delay(int milliseconds) {
    Runtime& runtime = Runtime::Current();
    // With the clock at 10.0, a delay of 1500 is due at 11.5.
    return runtime.GetTimers().At(runtime.GetClock().Now() + milliseconds / 1000.0);
}

}  // namespace frogjump::platform
