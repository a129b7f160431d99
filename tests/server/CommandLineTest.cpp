/*
 * Checks how the server's command line and environment become ServerOptions, and what happens when
 * they are wrong. The first tests parse in-process through Parsed and Refusal, which is quick and
 * lets single fields be compared. The later ones run the built binary, since exit status, output
 * stream and files on disk can be seen only there. Environment variables are set through
 * EnvironmentSetting objects, which the in-process parser and the child processes both see, so the
 * scope of such an object decides which runs it affects.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <functional>

#include "server/commandline/ServerCommandLine.h"
#include "tests/server/support/BinaryRun.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

// An environment variable set for the life of the object, and unset after it.
class EnvironmentSetting {
  public:
    // setenv copies the value, so a temporary string will do for it. The name is kept as a bare
    // pointer for the destructor and must outlive the object, as a string literal does.
    EnvironmentSetting(const char* name, const char* value) : _name(name) {
        ::setenv(name, value, 1);
    }
    // The variable is removed and not set back, so a value it had before the test is lost.
    ~EnvironmentSetting() { ::unsetenv(_name); }
    // A copy would unset the variable when it died, while the first object still counts on it.
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

  private:
    const char* _name;
};

// The server's options as `arguments` (one string, as a shell splits it) set them.
ServerOptions Parsed(const std::string& arguments) {
    CLI::App app;
    ServerOptions options;
    AddServerOptions(app, options);
    app.parse(arguments, false);
    return options;
}

// What the parse of `arguments` refuses them for; empty when it takes them.
std::string Refusal(const std::string& arguments) {
    try {
        Parsed(arguments);
        return "";
    } catch (const CLI::ParseError& error) {
        return error.what();
    }
}

// "localhost" may resolve to the IPv4 or the IPv6 loopback address, depending on the machine, so
// either is accepted.
bool IsLoopback(const std::string& host) {
    return host == "127.0.0.1" || host == "::1";
}

TEST(CommandLineTest, EachFormOfAnOptionSetsItsPartOfTheOptions) {
    struct Case {
        std::string arguments;
        std::function<void(const ServerOptions&)> check;
    };
    // The cases mix "--name value" with "--name=value", as both forms must reach the same field.
    const std::vector<Case> cases = {
        {"",
         [](const ServerOptions& o) {
             EXPECT_EQ(o.host, "127.0.0.1");
             EXPECT_EQ(o.port, 8787);
             EXPECT_EQ(o.dataDir, "data");
             EXPECT_TRUE(o.devIdp);
             // Compared with a default-built ServerLimits and not with a number, so the default
             // can change without breaking the test.
             EXPECT_EQ(o.limits.connectionsPerClient, ServerLimits().connectionsPerClient);
         }},
        {"--listen 127.0.0.2:9000",
         [](const ServerOptions& o) {
             EXPECT_EQ(o.host, "127.0.0.2");
             EXPECT_EQ(o.port, 9000);
         }},
        {"--listen=[::1]:0",
         [](const ServerOptions& o) {
             // The brackets keep the colons of an IPv6 address apart from the one before the port,
             // and are not part of the stored host.
             EXPECT_EQ(o.host, "::1");
             EXPECT_EQ(o.port, 0);
         }},
        {"--listen localhost:28758",
         [](const ServerOptions& o) {
             EXPECT_TRUE(IsLoopback(o.host)) << o.host;
             EXPECT_EQ(o.port, 28758);
         }},
        {"--metrics-listen=localhost:9187",
         [](const ServerOptions& o) {
             ASSERT_TRUE(o.metricsListen);
             EXPECT_TRUE(IsLoopback(o.metricsListen->host)) << o.metricsListen->host;
             EXPECT_EQ(o.metricsListen->port, 9187);
         }},
        {"--listen 127.0.0.1:1 --listen=127.0.0.1:2 --max-watchers 5 --max-watchers 6",
         [](const ServerOptions& o) {
             EXPECT_EQ(o.port, 2) << "the last of a repeated option counts";
             EXPECT_EQ(o.limits.watch.watchers, 6);
         }},
        {"--max-connections-per-client=5 --watch-event-interval-ms 250 --sign-in-burst 7",
         [](const ServerOptions& o) {
             EXPECT_EQ(o.limits.connectionsPerClient, 5);
             EXPECT_EQ(o.limits.watch.eventIntervalMs, 250);
             EXPECT_EQ(o.limits.signIn.burst, 7);
             // Setting the burst of a limit must leave its rate at the default.
             EXPECT_EQ(o.limits.signIn.perMinute, ServerLimits().signIn.perMinute);
         }},
        {"--trust-issuer https://a --jwks-url https://a/keys --audience app-a "
         "--trust-issuer=https://b --audience=app-b --jwks-url=https://b/keys",
         [](const ServerOptions& o) {
             // Each --trust-issuer opens a new entry, and the key URL and audience that follow
             // belong to it. The second group gives them in the other order, which must make no
             // difference.
             ASSERT_EQ(o.trustedIssuers.size(), 2u);
             EXPECT_EQ(o.trustedIssuers[0].issuer, "https://a");
             EXPECT_EQ(o.trustedIssuers[0].jwksUrl, "https://a/keys");
             EXPECT_EQ(o.trustedIssuers[0].audience, "app-a");
             EXPECT_EQ(o.trustedIssuers[1].issuer, "https://b");
             EXPECT_EQ(o.trustedIssuers[1].jwksUrl, "https://b/keys");
             EXPECT_EQ(o.trustedIssuers[1].audience, "app-b");
         }},
        {"--trusted-proxy 10.0.0.0/8 --trusted-proxy=127.0.0.1,::1",
         [](const ServerOptions& o) {
             // The option may be repeated and may also hold a comma-separated list, so one range
             // and a list of two make three entries in the order given.
             ASSERT_EQ(o.trustedProxies.size(), 3u);
             EXPECT_EQ(o.trustedProxies[0].prefixBits, 8u);
             EXPECT_EQ(o.trustedProxies[2].network.to_string(), "::1");
         }},
        {"--tls-cert=chain.pem --tls-key key.pem --no-dev-idp --data /srv/fj --test-clock",
         [](const ServerOptions& o) {
             ASSERT_TRUE(o.tls);
             EXPECT_EQ(o.tls->certificateChain, "chain.pem");
             EXPECT_EQ(o.tls->privateKey, "key.pem");
             EXPECT_FALSE(o.devIdp);
             EXPECT_EQ(o.dataDir, "/srv/fj");
             EXPECT_TRUE(o.testClock);
         }},
        {"--stop-timeout-seconds 9 --initial-total-seconds 0 --postgres postgresql://db/fj",
         [](const ServerOptions& o) {
             EXPECT_EQ(o.stopTimeout, std::chrono::seconds(9));
             // Zero is the lowest number allowed here, and must come through as a set value and
             // not as an option left out.
             EXPECT_EQ(o.initialTotalSeconds, 0);
             EXPECT_EQ(o.postgresUrl, "postgresql://db/fj");
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.arguments);
        each.check(Parsed(each.arguments));
    }
}

TEST(CommandLineTest, ARefusalNamesTheOptionAndTheCause) {
    struct Case {
        const char* arguments;
        const char* why;
    };
    // Each text has to occur somewhere in the refusal, so wording around it may change. Several
    // values lie just outside their range: port 65536 where 65535 is the highest, a prefix of 33
    // where 32 is, and 0 where 1 is the least. Host names under ".invalid" are reserved and do not
    // resolve.
    for (const Case& each : std::vector<Case>{
             {"--bogus", "--bogus"},
             {"--listen", "--listen"},
             {"--listen 8787", "--listen: wants HOST:PORT, not \"8787\""},
             {"--listen 127.0.0.1:65536", "--listen: bad port \"65536\""},
             {"--listen localhost:", "--listen: bad port \"\""},
             {"--listen no-such-host.invalid:8787",
              "--listen: cannot resolve \"no-such-host.invalid\""},
             {"--metrics-listen=no-such-host.invalid:9187", "--metrics-listen: cannot resolve"},
             {"--jwks-url http://x/jwks", "--jwks-url: belongs after a --trust-issuer"},
             {"--trust-issuer https://idp --audience app",
              "--trust-issuer: https://idp needs --jwks-url and --audience"},
             {"--tls-cert chain.pem", "--tls-cert requires --tls-key"},
             {"--tls-key key.pem", "--tls-key requires --tls-cert"},
             {"--initial-total-seconds -5",
              "--initial-total-seconds: wants a number of at least 0"},
             {"--initial-total-seconds lots", "\"lots\" is not a whole number"},
             {"--max-connections-per-client 0",
              "--max-connections-per-client: wants a number of at least 1"},
             {"--max-watchers 99999999999999999999", "is not a whole number within 64 bits"},
             {"--stop-timeout-seconds 0", "--stop-timeout-seconds: wants a number of at least 1"},
             {"--trusted-proxy 10.0.0.0/33",
              "--trusted-proxy: \"10.0.0.0/33\": the prefix must be 0 to 32"},
             {"--trusted-proxy 10.0.0.1,proxy.example", "is not an address"},
             {"--no-dev-idp=maybe", "--no-dev-idp"},
         }) {
        std::string refusal = Refusal(each.arguments);
        EXPECT_NE(refusal.find(each.why), std::string::npos)
            << each.arguments << " was refused with: " << refusal;
    }
}

TEST(CommandLineTest, EveryOptionAlsoComesFromTheEnvironmentTheCommandLineFirst) {
    // A variable's name is FROGJUMP_ followed by the option's name in capitals, with underscores
    // for the dashes. A flag such as --no-dev-idp takes "true".
    EnvironmentSetting listen("FROGJUMP_LISTEN", "localhost:7000");
    EnvironmentSetting connections("FROGJUMP_MAX_CONNECTIONS_PER_CLIENT", "7");
    EnvironmentSetting watchers("FROGJUMP_MAX_WATCHERS", "5");
    EnvironmentSetting proxies("FROGJUMP_TRUSTED_PROXY", "10.0.0.0/8,127.0.0.1");
    EnvironmentSetting noDevIdp("FROGJUMP_NO_DEV_IDP", "true");
    // The three variables together must form one complete issuer, just as the three options do
    // when they follow each other.
    EnvironmentSetting issuer("FROGJUMP_TRUST_ISSUER", "https://idp");
    EnvironmentSetting keys("FROGJUMP_JWKS_URL", "https://idp/keys");
    EnvironmentSetting audience("FROGJUMP_AUDIENCE", "app");

    // --max-watchers is the one option given in both places: 6 here against 5 in the environment.
    ServerOptions options = Parsed("--max-watchers 6");
    EXPECT_TRUE(IsLoopback(options.host)) << options.host;
    EXPECT_EQ(options.port, 7000);
    EXPECT_EQ(options.limits.connectionsPerClient, 7);
    EXPECT_EQ(options.limits.watch.watchers, 6) << "the command line comes before the environment";
    EXPECT_EQ(options.trustedProxies.size(), 2u);
    EXPECT_FALSE(options.devIdp);
    ASSERT_EQ(options.trustedIssuers.size(), 1u);
    EXPECT_EQ(options.trustedIssuers[0].jwksUrl, "https://idp/keys");
    EXPECT_EQ(options.trustedIssuers[0].audience, "app");

    // Set only now, because the parse above would have been refused with it in place. The earlier
    // variables are still set, and the 0 is what makes this parse fail.
    EnvironmentSetting zero("FROGJUMP_MAX_WATCHERS_PER_CLIENT", "0");
    EXPECT_NE(Refusal("").find("--max-watchers-per-client: wants a number of at least 1"),
              std::string::npos)
        << "a bad value from the environment is named by its option";
}

TEST(CommandLineTest, AdminCommandsUseTheDatabaseTheEnvironmentGivesTheServer) {
    TempDir fromEnvironment;
    TempDir given;
    // The child process inherits this variable, and it stays set to the end of the test. The runs
    // that name a directory themselves therefore have to override it.
    EnvironmentSetting data("FROGJUMP_DATA", fromEnvironment.Path().c_str());
    BinaryRun run = RunServerBinary("admin set-version v9", "2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(SqliteFileIn(fromEnvironment.Path())));

    run = RunServerBinary("admin --data " + given.Path().string() + " set-version v9", "2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(SqliteFileIn(given.Path()))) << "--data comes first";

    // The same override once more, written as one word with an equals sign, and with a different
    // command.
    TempDir joined;
    run = RunServerBinary(
        "admin --data=" + joined.Path().string() + " set-news --show=true --caption=c --text=t",
        "2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(SqliteFileIn(joined.Path()))) << "--data=DIR";

    // Declared this late so that the runs above do not see it. The command itself is the one that
    // succeeded at first, so the status 2 comes from the variable.
    EnvironmentSetting check("FROGJUMP_QUICK_CHECK_SECONDS", "-1");
    run = RunServerBinary("admin set-version v9", "2>&1");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("FROGJUMP_QUICK_CHECK_SECONDS must not be negative"),
              std::string::npos)
        << run.output;
}

TEST(CommandLineTest, HelpAndVersionPrintAndSucceedWherever) {
    for (const char* arguments : {"--help", "-h", "--listen 127.0.0.1:0 --help"}) {
        // Standard error is thrown away, so the help text must have gone to standard output to be
        // found.
        BinaryRun run = RunServerBinary(arguments, "2>/dev/null");
        EXPECT_EQ(run.status, 0) << arguments;
        for (const char* shown :
             {"Usage: frogjump-server", "--listen HOST:PORT=127.0.0.1:8787",
              "(Env:FROGJUMP_LISTEN)", "--tls-cert FILE", "--trust-issuer ISSUER",
              "--max-connections-per-client N=1200 (Env:FROGJUMP_MAX_CONNECTIONS_PER_CLIENT)",
              "--first-request-timeout-seconds N=10", "the first address it resolves to",
              "backup --to FILE", "revoke --uid UID"}) {
            EXPECT_NE(run.output.find(shown), std::string::npos) << arguments << ": " << shown;
        }
    }
    for (const char* arguments : {"admin --help", "admin --data x --help"}) {
        // The admin commands have a usage text of their own. It is printed even when --data comes
        // before --help.
        BinaryRun run = RunServerBinary(arguments, "2>/dev/null");
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_TRUE(run.output.starts_with("usage: frogjump-server admin")) << arguments;
        EXPECT_NE(run.output.find("backup --to FILE"), std::string::npos);
    }
    for (const char* arguments : {"--version", "--no-dev-idp --version"}) {
        BinaryRun run = RunServerBinary(arguments, "2>/dev/null");
        EXPECT_EQ(run.status, 0) << arguments;
        // Compared whole, so that nothing but the one line with the version stamp may be printed.
        EXPECT_EQ(run.output, std::string("frogjump-server ") + FROGJUMP_TEST_VERSION_STAMP + "\n");
    }
}

TEST(CommandLineTest, UsageErrorsSayWhyAndExitTwo) {
    TempDir data;
    struct Case {
        std::string arguments;
        const char* why;
    };
    // Some cases go to the server's options and some to the admin commands, and both must end with
    // status 2. The two --postgres cases are answered with the name of the PostgreSQL tool for the
    // job, with no need for a database to connect to.
    const std::vector<Case> cases = {
        {"--bogus", "frogjump-server: The following argument was not expected: --bogus"},
        {"--listen=localhost:x", "frogjump-server: --listen: bad port \"x\""},
        {"--listen no-such-host.invalid:8787", "--listen: cannot resolve"},
        {"--data " + data.Path().string() + " --max-watchers 0", "--max-watchers"},
        {"admin --data " + data.Path().string() + " shred", "unknown command \"shred\""},
        {"admin --data " + data.Path().string() + " backup", "--to FILE is missing"},
        {"admin --postgres postgresql://db backup --to f", "pg_dump"},
        {"admin --data " + data.Path().string() + " set-total-seconds -5",
         "set-total-seconds must not be negative"},
        {"admin --data " + data.Path().string() + " ban", "ban needs --uid UID"},
        {"admin --data " + data.Path().string() + " unban --uid", "the uid after --uid is missing"},
        {"admin --postgres postgresql://db restore --from f", "pg_restore"},
    };
    for (const Case& each : cases) {
        // The order of the redirections matters: standard error is first sent to where the output
        // is captured, and then standard output is dropped. The other way round both would be
        // dropped.
        BinaryRun run = RunServerBinary(each.arguments, "2>&1 >/dev/null");
        EXPECT_EQ(run.status, 2) << each.arguments;
        EXPECT_NE(run.output.find(each.why), std::string::npos) << each.arguments << run.output;
    }
    {
        // The same refusal has to come from a bad value in the environment. The block ends the
        // setting's life before the last check.
        EnvironmentSetting listen("FROGJUMP_LISTEN", "no-such-host.invalid:8787");
        BinaryRun run = RunServerBinary("--data " + data.Path().string(), "2>&1 >/dev/null");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find("--listen: cannot resolve"), std::string::npos) << run.output;
    }
    // The cases that name this directory must fail before a database file is created in it.
    EXPECT_TRUE(std::filesystem::is_empty(data.Path())) << "a refused command touches nothing";
}

TEST(CommandLineTest, AServerListensOnAHostName) {
    TempDir data;
    // Port 0 lets the system choose free ports, so the test cannot collide with another server.
    // The ports chosen are asked for afterwards.
    ServerProcess server(data.Path(), {"--listen=localhost:0", "--metrics-listen", "localhost:0"});
    HttpClient client(server.Port());
    EXPECT_EQ(client.Get("/v1/health").status, 200u);
    EXPECT_NE(server.MetricsPort(), 0) << "the metrics listener was bound";
}

TEST(CommandLineTest, AnAddressThatCannotBeListenedOnIsNamedWithTheCause) {
    TempDir data;
    // This server stays up for the whole test and holds the port that the runs below try to take.
    ServerProcess first(data.Path());
    // A second directory keeps the two servers from sharing data, so that the port is the only
    // thing they can clash over.
    TempDir otherData;
    std::string taken = fmt::format("127.0.0.1:{}", first.Port());
    for (const std::string& listen : {"--listen " + taken, "--metrics-listen " + taken}) {
        // In the first round --listen is given twice and the last one counts, so the main listener
        // meets the taken port. In the second round the main listener gets a free port, and only
        // the metrics listener fails.
        BinaryRun run = RunServerBinary(
            fmt::format("--data {} --listen 127.0.0.1:0 {}", otherData.Path().string(), listen),
            "2>&1 >/dev/null");
        // Status 1 and not 2, because the arguments are well formed and the failure comes only
        // when the port is bound.
        EXPECT_EQ(run.status, 1) << listen;
        EXPECT_NE(run.output.find("cannot listen on " + taken + ": Address already in use"),
                  std::string::npos)
            << listen << ": " << run.output;
    }
}

}  // namespace
}  // namespace frogjump::server::testing
