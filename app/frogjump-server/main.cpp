// frogjump-server: the hosted backend. Parses the options and runs the server or an operator
// command.
#include <fmt/format.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "server/Admin.h"
#include "server/Server.h"

namespace {

using frogjump::server::ServerOptions;

constexpr std::string_view USAGE =
    "usage: frogjump-server [--listen HOST:PORT] [--data DIR] [--postgres URL] [--no-dev-idp]\n"
    "                       [--web-client-id ID] [--web-root DIR]\n"
    "       frogjump-server admin [--data DIR] [--postgres URL] COMMAND\n"
    "commands: set-version TEXT\n"
    "          set-news --show true|false --caption TEXT --text TEXT\n"
    "          set-total-seconds N\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

// HOST:PORT, with an IPv6 host in brackets: [::1]:8787.
void ParseListen(const std::string& text, ServerOptions& options) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw UsageError(fmt::format("--listen wants HOST:PORT, not \"{}\"", text));
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    options.host = host;
    options.port = PortOf(std::string_view(text).substr(colon + 1));
}

// Options shared by the server and the operator commands; false when `name` is not one.
bool TakeStorageOption(std::string_view name, Arguments& arguments, ServerOptions& options) {
    if (name == "--data") {
        options.dataDir = arguments.Take("the folder after --data");
    } else if (name == "--postgres") {
        options.postgresUrl = arguments.Take("the URL after --postgres");
    } else {
        return false;
    }
    return true;
}

ServerOptions ParseServerOptions(Arguments& arguments) {
    ServerOptions options;
    while (!arguments.Empty()) {
        std::string name = arguments.Take("an option");
        if (TakeStorageOption(name, arguments, options)) {
            continue;
        }
        if (name == "--listen") {
            ParseListen(arguments.Take("HOST:PORT after --listen"), options);
        } else if (name == "--no-dev-idp") {
            options.devIdp = false;
        } else if (name == "--web-root") {
            options.webRoot = arguments.Take("the folder after --web-root");
        } else if (name == "--web-client-id") {
            options.webClientId = arguments.Take("the id after --web-client-id");
        } else {
            throw UsageError(fmt::format("unknown option \"{}\"", name));
        }
    }
    return options;
}

bool BoolOf(const std::string& text) {
    if (text != "true" && text != "false") {
        throw UsageError(fmt::format("--show wants true or false, not \"{}\"", text));
    }
    return text == "true";
}

std::int64_t CountOf(const std::string& text) {
    std::int64_t count = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(fmt::format("\"{}\" is not a whole number within 64 bits", text));
    }
    return count;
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
    std::function<void(frogjump::server::Storage&)> action;
    if (command == "set-version") {
        action = [text = arguments.Take("the version text")](auto& storage) {
            frogjump::server::SetVersion(storage, text);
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
        action = [=](auto& storage) { frogjump::server::SetNews(storage, *show, *caption, *text); };
    } else if (command == "set-total-seconds") {
        action = [count = CountOf(arguments.Take("the number of seconds"))](auto& storage) {
            frogjump::server::SetTotalSeconds(storage, count);
        };
    } else {
        throw UsageError(fmt::format("unknown command \"{}\"", command));
    }
    if (!arguments.Empty()) {
        throw UsageError(fmt::format("unexpected \"{}\"", arguments.Peek()));
    }
    auto storage = frogjump::server::OpenStorage(options.dataDir, options.postgresUrl);
    action(*storage);
    storage->Close();
    std::puts("done");
    return 0;
}

// Every watcher holds a socket, so take all the descriptors the system allows.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments(argc, argv);
    if (!arguments.Empty() && (arguments.Peek() == "--help" || arguments.Peek() == "-h")) {
        std::fwrite(USAGE.data(), 1, USAGE.size(), stdout);
        return 0;
    }
    try {
        if (!arguments.Empty() && arguments.Peek() == "admin") {
            arguments.Take("admin");
            return RunAdmin(arguments);
        }
        ServerOptions options = ParseServerOptions(arguments);
        RaiseDescriptorLimit();
        frogjump::server::RunServer(options);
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
