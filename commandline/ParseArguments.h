#pragma once

#include <CLI/CLI.hpp>
#include <optional>

namespace frogjump::commandline {

// The exit status of a usage error in every program of the project, as the Unix tools have it.
constexpr int USAGE_ERROR = 2;

// Reads the command line into `app`'s options. nullopt: the program goes on. Otherwise it ends
// with the status given: 0 once --help or --version has been printed, USAGE_ERROR once the error
// has gone to the error stream.
std::optional<int> ParseArguments(CLI::App& app, int argc, const char* const* argv);

}  // namespace frogjump::commandline
