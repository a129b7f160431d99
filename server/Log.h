#pragma once

#include <string_view>

namespace frogjump::server {

// How much a log line asks of its reader: nothing, a look, or a repair.
enum class LogLevel { Info, Warning, Error };

// One line to standard output, whole, within a few milliseconds: the UTC time, the level, the
// text. Line breaks and other control characters in the text are escaped (\n, \x1b), so that
// every line stays one line whatever a database or a peer put into it. A thread of its own
// writes the lines of those milliseconds together, so that a busy server does not pay a system
// call (and a wake-up of whoever reads the log) per request.
void LogLine(LogLevel level, std::string_view line);
inline void LogLine(std::string_view line) {
    LogLine(LogLevel::Info, line);
}

}  // namespace frogjump::server
