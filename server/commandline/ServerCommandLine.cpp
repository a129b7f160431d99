/*
 * Fills a ServerOptions from the command line and the environment through CLI11. AddServerOptions
 * registers the options group by group with callbacks that hold a reference to the ServerOptions,
 * so that object must outlive the parse. Listen addresses go through ResolveListenAddress, which
 * splits the text, checks the port and then settles the host as a numeric address. Rules that span
 * several options are kept apart from the callbacks: the TLS pair by mutual needs, the issuers by
 * a check after the parse.
 */
#include "server/commandline/ServerCommandLine.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cctype>
#include <charconv>

#include "commandline/WholeNumberAtLeast.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;

std::uint16_t ListenPort(const std::string& option, std::string_view text) {
    unsigned port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // Only plain decimal digits pass: from_chars takes no sign or blank here, and `end` must reach
    // the end of the text, so "80x" fails. "65536" fits `unsigned` and is stopped by the range
    // test, which keeps the cast below from wrapping it to 0. Port 0 is accepted.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port > 65535) {
        throw CLI::ValidationError(option, fmt::format("bad port \"{}\"", text));
    }
    return static_cast<std::uint16_t>(port);
}

// The address to listen on for `host`: itself when it is an address, else the first of its
// addresses, of the families this machine has configured.
std::string ListenHost(const std::string& option, const std::string& host) {
    boost::system::error_code error;
    asio::ip::address address = asio::ip::make_address(host, error);
    // An address needs no lookup; to_string also brings it to one spelling, so 0:0:0:0:0:0:0:1
    // becomes ::1.
    if (!error) {
        return address.to_string();
    }
    // The lookup is synchronous and blocks the parse until the system's resolver answers; the
    // io_context is never run and exists because a resolver needs one.
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    auto found = resolver.resolve(
        host, "", asio::ip::resolver_base::passive | asio::ip::resolver_base::address_configured,
        error);
    if (error || found.empty()) {
        throw CLI::ValidationError(
            option, fmt::format("cannot resolve \"{}\": {}", host,
                                error ? error.message() : "the name has no address"));
    }
    return found.begin()->endpoint().address().to_string();
}

// Creates the TLS settings at first use, so --tls-cert and --tls-key may come in either order and
// both fill the same object.
TlsFiles& TlsOf(ServerOptions& options) {
    return options.tls ? *options.tls : options.tls.emplace();
}

// An option that completes the last --trust-issuer with its `part`.
void AddIssuerPart(CLI::App& app, ServerOptions& options, const std::string& name,
                   std::string IssuerOptions::*part, const char* typeName, const char* what) {
    // trigger_on_parse runs the callback as each occurrence is read, while the issuer it belongs
    // to is still the last in the list; held back until the whole line is parsed, it would see
    // only the final issuer. `name` and `part` are captured by value because the callback outlives
    // this call.
    app.add_option_function<std::string>(
           name,
           [&options, name, part](const std::string& value) {
               if (options.trustedIssuers.empty()) {
                   throw CLI::ValidationError(name, "belongs after a --trust-issuer");
               }
               options.trustedIssuers.back().*part = value;
           },
           what)
        ->type_name(typeName)
        ->trigger_on_parse();
}

void CheckIssuers(const ServerOptions& options) {
    for (const IssuerOptions& issuer : options.trustedIssuers) {
        // An empty value counts as missing. This can be judged only after the parse, since at
        // --trust-issuer the two parts have yet to be read.
        if (issuer.jwksUrl.empty() || issuer.audience.empty()) {
            throw CLI::ValidationError(
                "--trust-issuer",
                fmt::format("{} needs --jwks-url and --audience after it", issuer.issuer));
        }
    }
}

void AddListenOptions(CLI::App& app, ServerOptions& options) {
    app.add_option_function<std::string>(
           "--listen",
           [&options](const std::string& text) {
               // Resolved into a local first: a bad value throws before either field is touched,
               // so host and port change together.
               ListenAddress address = ResolveListenAddress("--listen", text);
               options.host = address.host;
               options.port = address.port;
           },
           "where to listen (port 0: any free one, named in the log); a host name listens on "
           "the first address it resolves to")
        ->type_name("HOST:PORT")
        ->default_str(fmt::format("{}:{}", options.host, options.port));
    app.add_option_function<std::string>(
           "--metrics-listen",
           [&options](const std::string& text) {
               options.metricsListen = ResolveListenAddress("--metrics-listen", text);
           },
           "serve GET /metrics (Prometheus) there, as --listen; off without")
        ->type_name("HOST:PORT");
    auto* certificate =
        app.add_option_function<std::string>(
               "--tls-cert",
               [&options](const std::string& file) { TlsOf(options).certificateChain = file; },
               "serve HTTPS (TLS 1.2 or later) with this PEM certificate chain")
            ->type_name("FILE");
    auto* key = app.add_option_function<std::string>(
                       "--tls-key",
                       [&options](const std::string& file) { TlsOf(options).privateKey = file; },
                       "and its PEM private key; give both or neither")
                    ->type_name("FILE");
    // Each needs the other, so one alone fails the parse; a one-way link would let the second pass
    // without the first.
    certificate->needs(key);
    key->needs(certificate);
}

void AddStorageOptions(CLI::App& app, ServerOptions& options) {
    app.add_option("--data", options.dataDir,
                   "data folder: the SQLite database and the development provider's key")
        ->type_name("DIR")
        ->default_str(options.dataDir.string());
    app.add_option("--postgres", options.postgresUrl,
                   "keep the tree in PostgreSQL instead of SQLite")
        ->type_name("URL");
    // default_str is only the text that help shows: without the option the lambda does not run and
    // quickCheckLimit keeps its value.
    app.add_option_function<std::int64_t>(
           "--quick-check-seconds",
           [&options](std::int64_t seconds) {
               options.quickCheckLimit = std::chrono::seconds(seconds);
           },
           "how long SQLite's check of the database at start may take; 0 turns it off, for huge "
           "files")
        ->type_name("N")
        ->default_str(std::to_string(options.quickCheckLimit.count()))
        ->check(commandline::WholeNumberAtLeast(0));
    app.add_option("--initial-total-seconds", options.initialTotalSeconds,
                   "the counter a fresh tree starts with")
        ->type_name("N")
        ->capture_default_str()
        ->check(commandline::WholeNumberAtLeast(0));
}

// Outside identity providers: each --trust-issuer is completed by the --jwks-url and --audience
// after it, so these three are taken in the order given.
void AddIdentityOptions(CLI::App& app, ServerOptions& options) {
    // The flag can only turn the provider off: the callback runs when the flag's value is true, so
    // a false value from the environment leaves devIdp as it was.
    app.add_flag_callback(
        "--no-dev-idp", [&options] { options.devIdp = false; },
        "turn the development identity provider off");
    app.add_option("--web-client-id", options.webClientId,
                   "the client id that its ID tokens must name")
        ->type_name("ID")
        ->capture_default_str();
    app.add_option_function<std::string>(
           "--trust-issuer",
           [&options](const std::string& issuer) {
               options.trustedIssuers.emplace_back().issuer = issuer;
           },
           "trust the ID tokens of an outside identity provider; follow it with")
        ->type_name("ISSUER")
        ->trigger_on_parse();
    AddIssuerPart(app, options, "--jwks-url", &IssuerOptions::jwksUrl, "URL",
                  "the address of its JSON Web Key Set");
    AddIssuerPart(app, options, "--audience", &IssuerOptions::audience, "ID",
                  "and our client id there; repeat the three for each provider");
}

void AddServingOptions(CLI::App& app, ServerOptions& options) {
    app.add_option("--web-root", options.webRoot, "serve the browser build in DIR under /play/")
        ->type_name("DIR");
    // The take-last policy trims to as many values as an option can take, in effect unbounded for
    // a vector, so repeated proxies add up here. The delimiter also splits the environment
    // variable, which holds just one string.
    app.add_option_function<std::vector<std::string>>(
           "--trusted-proxy",
           [&options](const std::vector<std::string>& blocks) {
               for (const std::string& block : blocks) {
                   try {
                       options.trustedProxies.push_back(ParseAddressBlock(block));
                   } catch (const std::invalid_argument& error) {
                       throw CLI::ValidationError("--trusted-proxy", error.what());
                   }
               }
           },
           "a reverse proxy (ADDRESS or ADDRESS/BITS) whose X-Forwarded-For, or Forwarded, "
           "names the client; repeat for each, or list them with commas")
        ->type_name("CIDR")
        ->delimiter(',');
    app.add_option_function<std::int64_t>(
           "--stop-timeout-seconds",
           [&options](std::int64_t seconds) {
               options.stopTimeout = std::chrono::seconds(seconds);
           },
           "how long a stop may take before the calls and watches still open are cut off; a "
           "second SIGTERM or SIGINT ends at once")
        ->type_name("N")
        ->default_str(std::to_string(options.stopTimeout.count()))
        ->check(commandline::WholeNumberAtLeast(1));
    app.add_flag("--test-clock", options.testClock,
                 "for tests only, never for a real server: POST /v1/test/clock {\"seconds\": N} "
                 "moves the server's clock on by N seconds");
}

// Every option so far, --help and --version aside, also comes from the environment.
void ReadEveryOptionFromTheEnvironment(CLI::App& app) {
    for (CLI::Option* option : app.get_options()) {
        if (option != app.get_help_ptr() && option != app.get_version_ptr()) {
            option->envname(EnvironmentVariableOf(option->get_name()));
        }
    }
}

}  // namespace

std::string EnvironmentVariableOf(std::string_view option) {
    std::string name = "FROGJUMP_";
    // For --tls-cert the first character that is no dash is at 2, so "tls-cert" becomes
    // FROGJUMP_TLS_CERT. A name of dashes alone, or an empty one, makes substr throw
    // std::out_of_range.
    for (char c : option.substr(option.find_first_not_of('-'))) {
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

ListenAddress ResolveListenAddress(const std::string& option, const std::string& text) {
    // The last colon divides, as an IPv6 host has colons of its own: in [::1]:8787 it is at 5,
    // which leaves [::1] and 8787. An empty host is refused, so ":8787" fails.
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw CLI::ValidationError(option, fmt::format("wants HOST:PORT, not \"{}\"", text));
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // The port is checked before the host, so a bad one fails without a lookup. Text that ends at
    // the colon gives an empty port, which is refused.
    std::uint16_t port = ListenPort(option, std::string_view(text).substr(colon + 1));
    return {ListenHost(option, host), port};
}

void AddServerOptions(CLI::App& app, ServerOptions& options) {
    // The last of a repeated option counts, so that a wrapper's defaults can be overridden.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddListenOptions(app, options);
    AddStorageOptions(app, options);
    AddIdentityOptions(app, options);
    AddServingOptions(app, options);
    AddLimitOptions(app, options.limits);
    // Must follow the groups above: an option added later would get no variable.
    ReadEveryOptionFromTheEnvironment(app);
    app.callback([&options] { CheckIssuers(options); });
}

}  // namespace frogjump::server
