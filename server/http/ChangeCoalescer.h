#pragma once

#include <chrono>
#include <optional>

#include "server/storage/Records.h"

namespace frogjump::server {

// Paces the reads that follow changes of the tree. The first change after a quiet spell is read
// at once; changes that come sooner than `window` after a read wait for the window's end, all
// in one read. A burst of changes thus costs each watched topic one read and one event per
// window, and its last change is always read. While the events of a read are being sent, the
// next read waits for them, so that on a busy server the events come further apart instead of
// piling up.
class ChangeCoalescer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ChangeCoalescer(Clock::duration window) : _window(window) {}

    // Notes `changes`, seen at `now`. Returns when to read them, unless a read is due already.
    std::optional<Clock::time_point> Add(ChangeSet changes, Clock::time_point now);
    // The changes to read at `now`, the time that was due, and the next window starts; or
    // nothing while the events of the last read are still being sent: the read waits for Sent.
    std::optional<ChangeSet> Take(Clock::time_point now);
    // The events of the last read have all been sent, at `now`: the changes of a read that
    // waited for them, if any, to read now.
    std::optional<ChangeSet> Sent(Clock::time_point now);
    // Whether a read is due: from the first change after a read until the next read.
    bool ReadDue() const { return _readDue; }

  private:
    Clock::duration _window;
    std::optional<Clock::time_point> _lastRead;
    ChangeSet _unread = 0;
    bool _readDue = false;
    bool _sending = false;
    bool _readWaits = false;
};

}  // namespace frogjump::server
