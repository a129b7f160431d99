#pragma once

#include <optional>
#include <string_view>

namespace frogjump::protocol {

// Error statuses of function calls, sign-in and reads, each with its fixed HTTP code.
enum class Status {
    InvalidArgument,
    Unauthenticated,
    PermissionDenied,
    NotFound,
    ResourceExhausted,
    Internal,
    Unavailable,
};

std::string_view StatusName(Status status);
unsigned HttpCode(Status status);
std::optional<Status> StatusFromName(std::string_view name);

}  // namespace frogjump::protocol
