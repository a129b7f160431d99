#pragma once

#include <cstdint>

namespace frogjump::server {

// Sets the calling thread's nice value to the process's plus `nicerBy` (no privilege is needed
// to be nicer) and the time it may keep a CPU once a waking thread wants it, `sliceNs` (where
// the kernel lets a thread choose, Linux 6.12 and later; the default is a few milliseconds). A
// short slice also lets the thread have a CPU soon after it wakes. False when the kernel refused
// both.
bool ScheduleThisThread(int nicerBy, std::uint64_t sliceNs);

}  // namespace frogjump::server
