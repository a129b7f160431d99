#include "server/ServiceManager.h"

#include <fmt/format.h>
#include <systemd/sd-daemon.h>

#include <chrono>
#include <string>

namespace frogjump::server {

void NotifyReady() {
    sd_notify(0, "READY=1");
}

void NotifyStopping() {
    sd_notify(0, "STOPPING=1");
}

void NotifyReloading() {
    // The monotonic time lets a unit of Type=notify-reload tell this reload from an older one.
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::string state = fmt::format("RELOADING=1\nMONOTONIC_USEC={}", now.count());
    sd_notify(0, state.c_str());
}

}  // namespace frogjump::server
