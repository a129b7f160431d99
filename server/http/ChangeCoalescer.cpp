/*
 * Merges changes into one set and hands it out whole: Add names the time, Take empties the set,
 * and Sent must follow before another Take succeeds.
 */
#include "server/http/ChangeCoalescer.h"

#include <algorithm>
#include <utility>

namespace frogjump::server {

std::optional<ChangeCoalescer::Clock::time_point> ChangeCoalescer::Add(ChangeSet changes,
                                                                       Clock::time_point now) {
    _unread |= changes;
    if (_readDue) {
        return std::nullopt;
    }
    _readDue = true;
    // With a 50 ms window and a read at 100, a change at 120 is read at 150, one at 170 at once.
    return _lastRead ? std::max(now, *_lastRead + _window) : now;
}

std::optional<ChangeSet> ChangeCoalescer::Take(Clock::time_point now) {
    if (_sending) {
        // _readDue stays set, so later changes join this read.
        _readWaits = true;
        return std::nullopt;
    }
    _readDue = false;
    _lastRead = now;
    _sending = true;
    return std::exchange(_unread, 0);
}

std::optional<ChangeSet> ChangeCoalescer::Sent(Clock::time_point now) {
    _sending = false;
    if (!std::exchange(_readWaits, false)) {
        return std::nullopt;
    }
    return Take(now);
}

}  // namespace frogjump::server
