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
    // The same idempotency key is still being written by an earlier request: try again.
    Aborted,
    // The idempotency key was used before for a different request.
    KeyReused,
    ResourceExhausted,
    Internal,
    Unavailable,
};

// The message of the refusal (PERMISSION_DENIED) of a banned player's sign-in, which the game
// shows as it is.
constexpr std::string_view BANNED_MESSAGE = "该账号已被封禁";

std::string_view StatusName(Status status);
unsigned HttpCode(Status status);
std::optional<Status> StatusFromName(std::string_view name);

}  // namespace frogjump::protocol
