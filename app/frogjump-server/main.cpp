// frogjump-server: the hosted backend. Parses the options and runs the server or an operator
// command (admin, whose arguments are read here by hand).
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commandline/ParseArguments.h"
#include "protocol/CallError.h"
#include "server/Admin.h"
#include "server/Backup.h"
#include "server/Server.h"
#include "server/commandline/ServerCommandLine.h"

namespace {

using frogjump::server::ServerOptions;

// Turns a command line into a running server or one operator command, and the outcome into an exit
// status. Admin words pass through Arguments, a cursor that only moves forward: storage options
// come first and override what the environment gave, then the command takes its own words. Backup
// and restore go to RunCopy; the other commands become an action that runs on the opened storage
// once the words have been accepted. Helpers refuse bad input by throwing, and main turns the
// exception into a message and a status.
constexpr std::string_view DESCRIPTION =
    "frogjump-server: the game's backend on HTTP or HTTPS until SIGTERM or SIGINT.\n"
    "Every option can also be set in the environment, the command line taking precedence: "
    "FROGJUMP_ and its name in capitals, dashes as underscores (--max-watchers N: "
    "FROGJUMP_MAX_WATCHERS=N; a flag: FROGJUMP_NO_DEV_IDP=true).";

// Printed for admin --help and after a UsageError, and used as the footer of the server's own
// help, so a change to a command needs its line changed here once.
constexpr std::string_view ADMIN_USAGE =
    R"(usage: frogjump-server admin [--data DIR | --postgres URL] COMMAND

Commands, on the database of --data or --postgres:
  set-version TEXT          the version the game compares its own with
  set-news --show true|false --caption TEXT --text TEXT
                            the news shown after sign-in
  set-total-seconds N       the world's counter
  backup --to FILE          a consistent copy of the SQLite database, while it serves
  restore --from FILE       the database from a backup, into a stopped server's folder
  revoke --uid UID          ends every session and refresh token of the player
  ban --uid UID             ends the player's sessions and refuses their sign-ins
  unban --uid UID           lifts the ban
Each prints what it did; a bad argument or an unknown player exits 2.
)";

// Bad input from the operator. Main prints its message followed by the admin usage, so the text
// should read well after "frogjump-server: ".
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --help or --version was asked for: printed, the program ends well.
struct Answered {};

// Handles --help and --version wherever an admin option may stand; false for any other name.
bool TakeInformationOption(std::string_view name) {
    if (name == "--help" || name == "-h") {
        // A string_view promises no terminating zero, so the length is passed along with the data.
        std::fwrite(ADMIN_USAGE.data(), 1, ADMIN_USAGE.size(), stdout);
        throw Answered();
    }
    if (name == "--version") {
        std::printf("frogjump-server %s\n", FROGJUMP_VERSION_STAMP);
        throw Answered();
    }
    return false;
}

// The operator commands' words; --name=VALUE counts as --name VALUE, as the server's options do.
class Arguments {
  public:
    Arguments(int argc, char** argv) {
        // Skips the first element, which is the program name or, for an admin call, the word
        // "admin".
        for (std::string_view item : std::vector<std::string_view>(argv + 1, argv + argc)) {
            std::size_t equals = item.find('=');
            // Only words that start with "--" are split, and at the first '=': --text=a=b becomes
            // "--text" and "a=b", while a plain a=b stays one word.
            if (item.starts_with("--") && equals != std::string_view::npos) {
                _items.emplace_back(item.substr(0, equals));
                _items.emplace_back(item.substr(equals + 1));
            } else {
                _items.emplace_back(item);
            }
        }
    }

    bool Empty() const { return _next >= _items.size(); }
    // Call only when Empty() is false, as there is no check here. The view points into _items, so
    // it must not outlive this object.
    std::string_view Peek() const { return _items[_next]; }
    // Hands out the next word as a copy and moves past it. `what` is worded to fit before "is
    // missing" in the error.
    std::string Take(std::string_view what) {
        if (Empty()) {
            throw UsageError(fmt::format("{} is missing", what));
        }
        return _items[_next++];
    }

  private:
    std::vector<std::string> _items;
    // Index of the first word not yet taken; equal to the size of _items when all are used up.
    std::size_t _next = 0;
};

// The options of the operator commands; false when `name` is not one.
std::int64_t CountOf(const std::string& text) {
    std::int64_t count = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // Parsing stops at the first character that does not fit, so the end must be checked too:
    // "12x" parses as 12 but leaves "x" and is refused. Empty text, a leading '+' or space, and
    // 9223372036854775808 fail with an error code. A minus sign is accepted, so callers that need
    // a count of zero or more check that themselves.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(fmt::format("\"{}\" is not a whole number within 64 bits", text));
    }
    return count;
}

// Takes the option's value from `arguments` only after the name has matched, so an unknown name
// leaves the cursor where it was.
bool TakeStorageOption(std::string_view name, Arguments& arguments, ServerOptions& options) {
    if (TakeInformationOption(name)) {
        return true;
    }
    if (name == "--data") {
        options.dataDir = arguments.Take("the folder after --data");
    } else if (name == "--postgres") {
        options.postgresUrl = arguments.Take("the URL after --postgres");
    } else if (name == "--quick-check-seconds") {
        options.quickCheckLimit = std::chrono::seconds(
            CountOf(arguments.Take("the seconds after --quick-check-seconds")));
        if (options.quickCheckLimit.count() < 0) {
            throw UsageError("--quick-check-seconds must not be negative");
        }
    } else {
        return false;
    }
    return true;
}

// Accepts exactly these two spellings; "True", "1" or an empty text is refused rather than read as
// false.
bool BoolOf(const std::string& text) {
    if (text != "true" && text != "false") {
        throw UsageError(fmt::format("--show wants true or false, not \"{}\"", text));
    }
    return text == "true";
}

// One --to or --from FILE after a backup or restore command; SQLite only.
std::filesystem::path FileOption(Arguments& arguments, std::string_view flag,
                                 const ServerOptions& options, std::string_view postgresTools) {
    std::string name = arguments.Take(fmt::format("{} FILE", flag));
    if (name != flag) {
        throw UsageError(fmt::format("expected {} FILE, not \"{}\"", flag, name));
    }
    // Also applies when the URL came from the environment, not just from --postgres.
    if (options.postgresUrl) {
        throw UsageError(fmt::format("a PostgreSQL database is {}", postgresTools));
    }
    return arguments.Take(fmt::format("the file after {}", flag));
}

// backup and restore work on the SQLite file, not through the storage.
int RunCopy(const std::string& command, Arguments& arguments, const ServerOptions& options) {
    bool backup = command == "backup";
    // Only the chosen branch is evaluated, so the cursor advances past one flag and one file.
    std::filesystem::path file =
        backup ? FileOption(arguments, "--to", options, "backed up with pg_dump")
               : FileOption(arguments, "--from", options, "restored with pg_restore");
    // Checked before the copy starts, so a surplus word stops the command before any file is
    // touched.
    if (!arguments.Empty()) {
        throw UsageError(fmt::format("unexpected \"{}\"", arguments.Peek()));
    }
    std::string report = backup ? frogjump::server::BackupDataFolder(options.dataDir, file)
                                : frogjump::server::RestoreDataFolder(options.dataDir, file);
    std::puts(report.c_str());
    return 0;
}

// The database the server of this environment uses: FROGJUMP_DATA, FROGJUMP_POSTGRES and
// FROGJUMP_QUICK_CHECK_SECONDS, as the server reads them, unless the command line says otherwise.
ServerOptions AdminStorageFromTheEnvironment() {
    auto setting = [](const char* option) -> std::optional<std::string> {
        const char* value = std::getenv(frogjump::server::EnvironmentVariableOf(option).c_str());
        // A variable set to an empty text counts as unset, which leaves the default in place.
        return value != nullptr && *value != '\0' ? std::optional<std::string>(value)
                                                  : std::nullopt;
    };
    ServerOptions options;
    options.dataDir = setting("--data").value_or(options.dataDir.string());
    options.postgresUrl = setting("--postgres");
    if (auto seconds = setting("--quick-check-seconds")) {
        options.quickCheckLimit = std::chrono::seconds(CountOf(*seconds));
        if (options.quickCheckLimit.count() < 0) {
            throw UsageError("FROGJUMP_QUICK_CHECK_SECONDS must not be negative");
        }
    }
    return options;
}

// --uid UID, the last arguments of a command about one player.
std::string UidOption(Arguments& arguments, const std::string& command) {
    // The Empty() test comes first so that a missing flag gives the message below instead of
    // Take's general one.
    if (arguments.Empty() || arguments.Take("--uid") != "--uid") {
        throw UsageError(command + " needs --uid UID");
    }
    return arguments.Take("the uid after --uid");
}

int RunAdmin(Arguments& arguments) {
    ServerOptions options = AdminStorageFromTheEnvironment();
    // Storage options are recognised only before the command; the first word without "--" ends the
    // loop. With --data=d ban --uid=u, the loop takes "--data" and "d", "ban" is the command, and
    // "--uid" and "u" are left for UidOption.
    while (!arguments.Empty() && arguments.Peek().starts_with("--")) {
        std::string name = arguments.Take("an option");
        if (!TakeStorageOption(name, arguments, options)) {
            throw UsageError(fmt::format("unknown option \"{}\"", name));
        }
    }
    std::string command = arguments.Take("the command");
    // Holds the work back until parsing is finished, so that a usage error is raised before the
    // database is opened.
    std::function<std::string(frogjump::server::Storage&)> action;
    if (command == "set-version") {
        // The capture's initialiser runs here, during parsing; only the body waits for the
        // storage. The action owns its copy of the text.
        action = [text = arguments.Take("the version text")](auto& storage) {
            return frogjump::server::SetVersion(storage, text);
        };
    } else if (command == "set-news") {
        std::optional<bool> show;
        std::optional<std::string> caption, text;
        // Takes all remaining words, in whatever order the options come; a repeated option keeps
        // its last value.
        while (!arguments.Empty()) {
            std::string name = arguments.Take("an option");
            if (name == "--show") {
                show = BoolOf(arguments.Take("true or false after --show"));
            } else if (name == "--caption") {
                caption = arguments.Take("the text after --caption");
            } else if (name == "--text") {
                text = arguments.Take("the text after --text");
            } else {
                throw UsageError(fmt::format("unknown option \"{}\"", name));
            }
        }
        // All three are required, and the action dereferences them on the strength of this check.
        // An empty caption or text still counts as given.
        if (!show || !caption || !text) {
            throw UsageError("set-news needs --show, --caption and --text");
        }
        // Captures by copy because the locals of this branch are gone when the action runs.
        action = [=](auto& storage) {
            return frogjump::server::SetNews(storage, *show, *caption, *text);
        };
    } else if (command == "set-total-seconds") {
        std::int64_t count = CountOf(arguments.Take("the number of seconds"));
        if (count < 0) {
            throw UsageError("set-total-seconds must not be negative");
        }
        action = [count](auto& storage) {
            return frogjump::server::SetTotalSeconds(storage, count);
        };
    } else if (command == "backup" || command == "restore") {
        // Returns at once: RunCopy checks for leftover words itself, and the storage is not opened
        // here.
        return RunCopy(command, arguments, options);
    } else if (command == "revoke") {
        action = [uid = UidOption(arguments, command)](auto& storage) {
            return frogjump::server::RevokePlayer(storage, uid);
        };
    } else if (command == "ban") {
        action = [uid = UidOption(arguments, command)](auto& storage) {
            return frogjump::server::BanPlayer(storage, uid);
        };
    } else if (command == "unban") {
        action = [uid = UidOption(arguments, command)](auto& storage) {
            return frogjump::server::UnbanPlayer(storage, uid);
        };
    } else {
        throw UsageError(fmt::format("unknown command \"{}\"", command));
    }
    // Must stay ahead of OpenStorage, so that a command with a surplus word changes nothing.
    if (!arguments.Empty()) {
        throw UsageError(fmt::format("unexpected \"{}\"", arguments.Peek()));
    }
    auto storage = frogjump::server::OpenStorage(options.dataDir, options.postgresUrl,
                                                 options.quickCheckLimit);
    std::string report;
    try {
        report = action(*storage);
    } catch (const frogjump::protocol::CallError& refusal) {
        storage->Close();
        // These two statuses mean that the operator's input was refused: the message is printed
        // without the usage text and the exit status is 2. Other statuses are rethrown unchanged
        // and reach main, which returns 1.
        if (refusal.status == frogjump::protocol::Status::InvalidArgument ||
            refusal.status == frogjump::protocol::Status::NotFound) {
            std::fprintf(stderr, "frogjump-server: %s\n", refusal.what());
            return 2;
        }
        throw;
    }
    // Closed before the report is printed, so an exception from closing is not preceded by a
    // message of success.
    storage->Close();
    std::puts(report.c_str());
    return 0;
}

int Serve(int argc, char** argv) {
    CLI::App app(std::string(DESCRIPTION), "frogjump-server");
    app.set_version_flag("--version", fmt::format("frogjump-server {}", FROGJUMP_VERSION_STAMP));
    ServerOptions options;
    frogjump::server::AddServerOptions(app, options);
    app.footer(std::string(ADMIN_USAGE));
    // A returned status ends the program here with that value; without one, the options are filled
    // in and the server starts.
    if (auto status = frogjump::commandline::ParseArguments(app, argc, argv)) {
        return *status;
    }
    options.version = FROGJUMP_VERSION_STAMP;
    frogjump::server::RunServer(options);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // "admin" counts only as the first argument; anywhere else it is left to the server's
        // option parser.
        if (argc > 1 && std::string_view(argv[1]) == "admin") {
            // Shifted by one so that "admin" stands where Arguments expects the program name and
            // skips it.
            Arguments arguments(argc - 1, argv + 1);
            return RunAdmin(arguments);
        }
        return Serve(argc, argv);
    } catch (const Answered&) {
        // Answered is not a std::exception, so it needs its own handler to end with success.
        return 0;
    } catch (const UsageError& error) {
        // The precision in %.*s must be an int, hence the cast; it bounds the print to the view's
        // length. This handler has to precede the one for std::exception, from which UsageError
        // derives.
        std::fprintf(stderr, "frogjump-server: %s\n%.*s", error.what(),
                     static_cast<int>(ADMIN_USAGE.size()), ADMIN_USAGE.data());
        return frogjump::commandline::USAGE_ERROR;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "frogjump-server: %s\n", error.what());
        return 1;
    }
}
