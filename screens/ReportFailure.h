#pragma once

#include <exception>

namespace frogjump::screens {

// How a screen tells the player that its backend work failed: the loading indicator comes
// down and one message box (OK, no caption) shows the error's message. Not waited for.
void ReportFailure(const std::exception& error);

}  // namespace frogjump::screens
