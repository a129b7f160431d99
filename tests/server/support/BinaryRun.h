#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/server/support/ServerProcess.h"

namespace frogjump::server::testing {

struct BinaryRun {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string output;
};

// Runs frogjump-server with `arguments` to its end through the shell; `streams` picks what is
// kept ("2>&1" for both, "2>&1 >/dev/null" for the errors only).
inline BinaryRun RunServerBinary(const std::string& arguments, const std::string& streams) {
    std::string command = ServerProcess::Binary() + " " + arguments + " " + streams;
    FILE* pipe = popen(command.c_str(), "r");
    BinaryRun run;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.output.append(buffer, got);
    }
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace frogjump::server::testing
