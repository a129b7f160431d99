#pragma once

#include <string_view>

namespace frogjump::server {

// One line to standard output, whole, flushed at once so that operators and tests see it.
void LogLine(std::string_view line);

}  // namespace frogjump::server
