#pragma once

#include <chrono>
#include <optional>

#include "server/storage/Records.h"

namespace frogjump::server {

// Paces the reads that follow changes of the tree. The first change after a quiet spell is read
// at once; changes that come sooner than `window` after a read wait for the window's end, all
// in one read. A burst of changes thus costs each watched topic one read and one event per
// window, and its last change is always read.
class ChangeCoalescer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ChangeCoalescer(Clock::duration window) : _window(window) {}

    // Notes `changes`, seen at `now`. Returns when to read them, unless a read is due already.
    std::optional<Clock::time_point> Add(ChangeSet changes, Clock::time_point now);
    // The changes to read, at `now`, the time that was due; the next window starts.
    ChangeSet Take(Clock::time_point now);

  private:
    Clock::duration _window;
    std::optional<Clock::time_point> _lastRead;
    ChangeSet _unread = 0;
    bool _readDue = false;
};

}  // namespace frogjump::server
