#include "commandline/ParseArguments.h"

#include <filesystem>

namespace frogjump::commandline {

std::optional<int> ParseArguments(CLI::App& app, int argc, const char* const* argv) {
    // The program and the option at fault first, as the Unix tools say it.
    app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
        return std::filesystem::path(failed->get_name()).filename().string() + ": " + error.what() +
               "\nRun with --help for more information.\n";
    });
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::Success& answered) {
        return app.exit(answered);
    } catch (const CLI::RuntimeError& chosen) {
        // A callback ended the program with a status of its own choosing.
        return app.exit(chosen);
    } catch (const CLI::ParseError& error) {
        // CLI11 gives each kind of usage error a status of its own (109 for an unexpected
        // argument); scripts and service managers know only 2.
        app.exit(error);
        return USAGE_ERROR;
    }
}

}  // namespace frogjump::commandline
