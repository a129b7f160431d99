/*
 * Turns the outcome of the start-up check into a fixed lower-case word.
 */
#include "platform/hosted/DependencyStatus.h"

namespace frogjump::platform {

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "available";
        case DependencyStatus::Unreachable:
            return "unreachable";
        case DependencyStatus::Unhealthy:
            return "unhealthy";
        case DependencyStatus::Untrusted:
            return "untrusted";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "unknown";
}

}  // namespace frogjump::platform
