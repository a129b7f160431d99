#include "server/http/WatchThread.h"

#include <fmt/format.h>
#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "server/Log.h"
#include "server/ThreadScheduling.h"

namespace frogjump::server {
namespace {

// Nicer than the other threads by this much, which needs no privilege: a tenth of the weight
// of a thread at the process's own nice value.
constexpr int NICER_BY = 10;
// The time the thread may keep a CPU once a waking thread wants it.
constexpr std::uint64_t SLICE_NS = 100'000;

void LowerThisThreadsPriority() {
    if (!ScheduleThisThread(NICER_BY, SLICE_NS)) {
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
