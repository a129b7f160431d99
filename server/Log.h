#pragma once

#include <string_view>

namespace frogjump::server {

// One line to standard output, whole, within a few milliseconds, after the UTC time. A thread of
// its own writes the lines of those milliseconds together, so that a busy server does not pay a
// system call (and a wake-up of whoever reads the log) per request.
void LogLine(std::string_view line);

}  // namespace frogjump::server
