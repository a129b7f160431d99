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
    return _lastRead ? std::max(now, *_lastRead + _window) : now;
}

ChangeSet ChangeCoalescer::Take(Clock::time_point now) {
    _readDue = false;
    _lastRead = now;
    return std::exchange(_unread, 0);
}

}  // namespace frogjump::server
