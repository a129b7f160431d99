#include "server/http/WatchThread.h"

#include <fmt/format.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "server/Log.h"

namespace frogjump::server {
namespace {

// Nicer than the other threads by this much, which needs no privilege: a tenth of the weight
// of a thread at the process's own nice value.
constexpr int NICER_BY = 10;
// The time the thread may keep a CPU once a waking thread wants it, where the kernel lets a
// thread choose (Linux 6.12 and later); the default is a few milliseconds.
constexpr std::uint64_t SLICE_NS = 100'000;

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

void LowerThisThreadsPriority() {
    int nice = getpriority(PRIO_PROCESS, 0) + NICER_BY;
    SchedulingAttributes attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.nice = std::min(nice, 19);
    attributes.runtime = SLICE_NS;
    if (syscall(SYS_sched_setattr, 0, &attributes, 0) == 0) {
        return;
    }
    // An older kernel: the nice value alone.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) != 0) {
        LogLine(fmt::format("the watchers' thread keeps the priority of the others: {}",
                            std::strerror(errno)));
    }
}

}  // namespace

std::thread StartWatchThread(std::function<void()> run) {
    return std::thread([run = std::move(run)] {
        pthread_setname_np(pthread_self(), "watchers");
        LowerThisThreadsPriority();
        run();
    });
}

}  // namespace frogjump::server
