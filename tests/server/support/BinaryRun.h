#pragma once

#include <string>

#include "tests/fixtures/ProgramRun.h"
#include "tests/server/support/ServerProcess.h"

namespace frogjump::server::testing {

using BinaryRun = frogjump::testing::ProgramRun;

// Runs frogjump-server with `arguments` to its end through the shell; `streams` picks what is
// kept ("2>&1" for both, "2>&1 >/dev/null" for the errors only).
inline BinaryRun RunServerBinary(const std::string& arguments, const std::string& streams) {
    return frogjump::testing::RunProgram(ServerProcess::Binary() + " " + arguments + " " + streams);
}

}  // namespace frogjump::server::testing
