// frogjump-server: the hosted backend. Parses the options and runs the server or an operator
// command.
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/CallError.h"
#include "server/Admin.h"
#include "server/Backup.h"
#include "server/Server.h"

namespace {

using frogjump::server::IssuerOptions;
using frogjump::server::ServerOptions;

constexpr std::string_view USAGE = R"(usage: frogjump-server [OPTION]...
       frogjump-server admin [--data DIR | --postgres URL] COMMAND
       frogjump-server --help | --version

Serves the game's backend on HTTP or HTTPS until SIGTERM or SIGINT.
  --listen HOST:PORT        where to listen (default 127.0.0.1:8787; port 0: any free one)
  --metrics-listen HOST:PORT
                            serve GET /metrics (Prometheus) there; off without
  --tls-cert FILE           serve HTTPS (TLS 1.2 or later) with this PEM certificate chain
    --tls-key FILE          and its PEM private key; give both or neither
  --data DIR                data folder: the SQLite database and the development
                            provider's key (default ./data)
  --postgres URL            keep the tree in PostgreSQL instead of SQLite
  --quick-check-seconds N   how long SQLite's check of the database at start may take
                            (60); 0 turns it off, for huge files
  --no-dev-idp              turn the development identity provider off
  --web-client-id ID        the client id that its ID tokens must name (frogjump-local)
  --web-root DIR            serve the browser build in DIR under /play/
  --trust-issuer ISSUER     trust the ID tokens of an outside identity provider; follow it
    --jwks-url URL          with the address of its JSON Web Key Set
    --audience ID           and our client id there; repeat the three for each provider
  --initial-total-seconds N
                            the counter a fresh tree starts with (6000000000)
  LIMIT N                   one of the limits below
  --stop-timeout-seconds N  how long a stop may take before the calls and watches still
                            open are cut off (5); a second SIGTERM or SIGINT ends at once
  --test-clock              for tests only, never for a real server: POST /v1/test/clock
                            {"seconds": N} moves the server's clock on by N seconds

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

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --help or --version was asked for: printed, the program ends well.
struct Answered {};

// Handles --help and --version wherever an option may stand; false for any other name.
bool TakeInformationOption(std::string_view name) {
    if (name == "--help" || name == "-h") {
        std::fwrite(USAGE.data(), 1, USAGE.size(), stdout);
        std::printf("\nLimits:\n%s", frogjump::server::LimitOptionsUsage().c_str());
        throw Answered();
    }
    if (name == "--version") {
        std::printf("frogjump-server %s\n", FROGJUMP_VERSION_STAMP);
        throw Answered();
    }
    return false;
}

class Arguments {
  public:
    Arguments(int argc, char** argv) : _items(argv + 1, argv + argc) {}

    bool Empty() const { return _next >= _items.size(); }
    std::string_view Peek() const { return _items[_next]; }
    std::string Take(std::string_view what) {
        if (Empty()) {
            throw UsageError(fmt::format("{} is missing", what));
        }
        return _items[_next++];
    }

  private:
    std::vector<std::string> _items;
    std::size_t _next = 0;
};

std::uint16_t PortOf(std::string_view text) {
    unsigned port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port > 65535) {
        throw UsageError(fmt::format("bad port \"{}\"", text));
    }
    return static_cast<std::uint16_t>(port);
}

// HOST:PORT after `option`, with an IPv6 host in brackets: [::1]:8787.
frogjump::server::ListenAddress ParseListen(std::string_view option, const std::string& text) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw UsageError(fmt::format("{} wants HOST:PORT, not \"{}\"", option, text));
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return {host, PortOf(std::string_view(text).substr(colon + 1))};
}

std::int64_t CountOf(const std::string& text) {
    std::int64_t count = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(fmt::format("\"{}\" is not a whole number within 64 bits", text));
    }
    return count;
}

// Options shared by the server and the operator commands; false when `name` is not one.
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

// The last --trust-issuer, which --jwks-url and --audience complete.
IssuerOptions& LastIssuer(ServerOptions& options, std::string_view name) {
    if (options.trustedIssuers.empty()) {
        throw UsageError(fmt::format("{} belongs after a --trust-issuer", name));
    }
    return options.trustedIssuers.back();
}

void CheckIssuers(const ServerOptions& options) {
    for (const IssuerOptions& issuer : options.trustedIssuers) {
        if (issuer.jwksUrl.empty() || issuer.audience.empty()) {
            throw UsageError(
                fmt::format("--trust-issuer {} needs --jwks-url and --audience", issuer.issuer));
        }
    }
}

frogjump::server::TlsFiles& TlsOf(ServerOptions& options) {
    return options.tls ? *options.tls : options.tls.emplace();
}

void CheckTls(const ServerOptions& options) {
    if (options.tls && (options.tls->certificateChain.empty() || options.tls->privateKey.empty())) {
        throw UsageError("HTTPS needs both --tls-cert and --tls-key");
    }
}

ServerOptions ParseServerOptions(Arguments& arguments) {
    ServerOptions options;
    while (!arguments.Empty()) {
        std::string name = arguments.Take("an option");
        if (TakeStorageOption(name, arguments, options)) {
            continue;
        }
        if (name == "--listen") {
            auto address = ParseListen(name, arguments.Take("HOST:PORT after --listen"));
            options.host = address.host;
            options.port = address.port;
        } else if (name == "--metrics-listen") {
            options.metricsListen =
                ParseListen(name, arguments.Take("HOST:PORT after --metrics-listen"));
        } else if (name == "--tls-cert") {
            TlsOf(options).certificateChain = arguments.Take("the file after --tls-cert");
        } else if (name == "--tls-key") {
            TlsOf(options).privateKey = arguments.Take("the file after --tls-key");
        } else if (name == "--no-dev-idp") {
            options.devIdp = false;
        } else if (name == "--test-clock") {
            options.testClock = true;
        } else if (name == "--web-root") {
            options.webRoot = arguments.Take("the folder after --web-root");
        } else if (name == "--web-client-id") {
            options.webClientId = arguments.Take("the id after --web-client-id");
        } else if (name == "--trust-issuer") {
            options.trustedIssuers.emplace_back().issuer =
                arguments.Take("the issuer after --trust-issuer");
        } else if (name == "--jwks-url") {
            LastIssuer(options, name).jwksUrl = arguments.Take("the URL after --jwks-url");
        } else if (name == "--audience") {
            LastIssuer(options, name).audience = arguments.Take("the id after --audience");
        } else if (name == "--initial-total-seconds") {
            options.initialTotalSeconds = CountOf(arguments.Take("the seconds after " + name));
            if (options.initialTotalSeconds < 0) {
                throw UsageError("--initial-total-seconds must not be negative");
            }
        } else if (name == "--stop-timeout-seconds") {
            options.stopTimeout =
                std::chrono::seconds(CountOf(arguments.Take("the seconds after " + name)));
            if (options.stopTimeout.count() < 1) {
                throw UsageError("--stop-timeout-seconds wants a number of at least 1");
            }
        } else if (frogjump::server::IsLimitOption(name)) {
            std::int64_t value = CountOf(arguments.Take("a number after " + name));
            if (value < 1) {
                throw UsageError(fmt::format("{} wants a number of at least 1", name));
            }
            frogjump::server::SetLimitOption(options.limits, name, value);
        } else {
            throw UsageError(fmt::format("unknown option \"{}\"", name));
        }
    }
    CheckIssuers(options);
    CheckTls(options);
    return options;
}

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
    if (options.postgresUrl) {
        throw UsageError(fmt::format("a PostgreSQL database is {}", postgresTools));
    }
    return arguments.Take(fmt::format("the file after {}", flag));
}

// backup and restore work on the SQLite file, not through the storage.
int RunCopy(const std::string& command, Arguments& arguments, const ServerOptions& options) {
    bool backup = command == "backup";
    std::filesystem::path file =
        backup ? FileOption(arguments, "--to", options, "backed up with pg_dump")
               : FileOption(arguments, "--from", options, "restored with pg_restore");
    if (!arguments.Empty()) {
        throw UsageError(fmt::format("unexpected \"{}\"", arguments.Peek()));
    }
    std::string report = backup ? frogjump::server::BackupDataFolder(options.dataDir, file)
                                : frogjump::server::RestoreDataFolder(options.dataDir, file);
    std::puts(report.c_str());
    return 0;
}

// --uid UID, the last arguments of a command about one player.
std::string UidOption(Arguments& arguments, const std::string& command) {
    if (arguments.Empty() || arguments.Take("--uid") != "--uid") {
        throw UsageError(command + " needs --uid UID");
    }
    return arguments.Take("the uid after --uid");
}

int RunAdmin(Arguments& arguments) {
    ServerOptions options;
    while (!arguments.Empty() && arguments.Peek().starts_with("--")) {
        std::string name = arguments.Take("an option");
        if (!TakeStorageOption(name, arguments, options)) {
            throw UsageError(fmt::format("unknown option \"{}\"", name));
        }
    }
    std::string command = arguments.Take("the command");
    std::function<std::string(frogjump::server::Storage&)> action;
    if (command == "set-version") {
        action = [text = arguments.Take("the version text")](auto& storage) {
            return frogjump::server::SetVersion(storage, text);
        };
    } else if (command == "set-news") {
        std::optional<bool> show;
        std::optional<std::string> caption, text;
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
        if (!show || !caption || !text) {
            throw UsageError("set-news needs --show, --caption and --text");
        }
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
        if (refusal.status == frogjump::protocol::Status::InvalidArgument ||
            refusal.status == frogjump::protocol::Status::NotFound) {
            std::fprintf(stderr, "frogjump-server: %s\n", refusal.what());
            return 2;
        }
        throw;
    }
    storage->Close();
    std::puts(report.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments(argc, argv);
    try {
        if (!arguments.Empty() && arguments.Peek() == "admin") {
            arguments.Take("admin");
            return RunAdmin(arguments);
        }
        ServerOptions options = ParseServerOptions(arguments);
        options.version = FROGJUMP_VERSION_STAMP;
        frogjump::server::RunServer(options);
        return 0;
    } catch (const Answered&) {
        return 0;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "frogjump-server: %s\n%.*s", error.what(),
                     static_cast<int>(USAGE.size()), USAGE.data());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "frogjump-server: %s\n", error.what());
        return 1;
    }
}
