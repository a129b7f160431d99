#pragma once

#include <exception>

namespace frogjump::screens {

// How a screen tells the player that its backend work failed: the loading indicator comes
// down and one message box (OK, no caption) says in the player's words what went wrong. Not
// waited for. The caller ends its operation with the error, which logs the details.
void ReportFailure(const std::exception& error);

}  // namespace frogjump::screens
