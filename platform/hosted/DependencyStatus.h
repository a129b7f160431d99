#pragma once

#include <string_view>

namespace frogjump::platform {

// What the start-up check found out about the configured backend.
enum class DependencyStatus {
    Available,    // it answered its health check
    Unreachable,  // no answer: not running, wrong address, or too slow
    Unhealthy,    // it answered, but not that it is available
    Untrusted,    // its certificate could not be verified
};

// "available", "unreachable", "unhealthy" or "untrusted".
std::string_view DependencyStatusName(DependencyStatus status);

}  // namespace frogjump::platform
