#pragma once

#include <vector>

#include "platform/async/Task.h"

namespace frogjump::platform {

// Timed waits on the runtime clock, fired by the frame loop in order of their due time.
class Timers {
  public:
    Task<> At(double dueSeconds);
    void FireDue(double nowSeconds);
    bool IsEmpty() const { return _pending.empty(); }

  private:
    struct Pending {
        double dueSeconds;
        Completion<> completion;
    };
    std::vector<Pending> _pending;
};

}  // namespace frogjump::platform
