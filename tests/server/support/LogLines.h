#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace frogjump::server::testing {

// Every line of a server's log begins with its time and level: nothing it logged, not even a
// database's several-line message, broke a line.
inline void ExpectEveryLineHasItsTimeAndLevel(const std::string& log) {
    const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|warning|error) \S.*)");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
    }
}

}  // namespace frogjump::server::testing
