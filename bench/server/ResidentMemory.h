#pragma once

#include <fstream>
#include <string>

namespace frogjump::bench {

// The resident memory of a process, in bytes; 0 when it cannot be read.
inline long ResidentBytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6)) * 1024;
        }
    }
    return 0;
}

}  // namespace frogjump::bench
