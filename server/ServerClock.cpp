/*
 * Adds the movable offset to the system clock's milliseconds since the epoch; the offset is
 * atomic, so one thread may advance it while others read.
 */
#include "server/ServerClock.h"

#include <chrono>

namespace frogjump::server {

std::int64_t ServerClock::NowMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           _offsetMilliseconds.load();
}

}  // namespace frogjump::server
