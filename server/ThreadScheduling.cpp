#include "server/ThreadScheduling.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace frogjump::server {
namespace {

// The kernel's sched_attr, which the C library does not declare.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

}  // namespace

bool ScheduleThisThread(int nicerBy, std::uint64_t sliceNs) {
    int nice = std::min(getpriority(PRIO_PROCESS, 0) + nicerBy, 19);
    SchedulingAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.nice = nice;
    attributes.runtime = sliceNs;
    if (syscall(SYS_sched_setattr, 0, &attributes, 0) == 0) {
        return true;
    }
    // An older kernel: the nice value alone.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

}  // namespace frogjump::server
