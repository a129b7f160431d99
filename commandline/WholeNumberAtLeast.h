#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>

namespace frogjump::commandline {

// Checks an option's value for a whole number within 64 bits of at least `least`, saying which
// of the two it is not.
CLI::Validator WholeNumberAtLeast(std::int64_t least);

}  // namespace frogjump::commandline
