#include <gtest/gtest.h>

#include "tests/server/support/BinaryRun.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

TEST(CommandLineTest, HelpAndVersionPrintAndSucceedWherever) {
    for (const char* arguments :
         {"--help", "-h", "--listen 127.0.0.1:0 --help", "admin --help", "admin --data x --help"}) {
        BinaryRun run = RunServerBinary(arguments, "2>/dev/null");
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_TRUE(run.output.starts_with("usage: frogjump-server")) << arguments;
        EXPECT_NE(run.output.find("--trust-issuer"), std::string::npos);
        EXPECT_NE(run.output.find("--tls-cert FILE"), std::string::npos);
        EXPECT_NE(run.output.find("--metrics-listen HOST:PORT"), std::string::npos);
        EXPECT_NE(run.output.find("backup --to FILE"), std::string::npos);
    }
    for (const char* arguments : {"--version", "--no-dev-idp --version"}) {
        BinaryRun run = RunServerBinary(arguments, "2>/dev/null");
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_EQ(run.output, std::string("frogjump-server ") + FROGJUMP_TEST_VERSION_STAMP + "\n");
    }
}

TEST(CommandLineTest, BadArgumentsPrintWhyAndTheUsageAndExitTwo) {
    TempDir data;
    struct Case {
        std::string arguments;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"--bogus", "unknown option \"--bogus\""},
        {"--listen", "HOST:PORT after --listen is missing"},
        {"--metrics-listen 9187", "--metrics-listen wants HOST:PORT, not \"9187\""},
        {"--jwks-url http://x/jwks", "--jwks-url belongs after a --trust-issuer"},
        {"--trust-issuer https://idp --audience app", "needs --jwks-url and --audience"},
        {"--initial-total-seconds -5", "must not be negative"},
        {"--initial-total-seconds lots", "not a whole number"},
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
        BinaryRun run = RunServerBinary(each.arguments, "2>&1 >/dev/null");
        EXPECT_EQ(run.status, 2) << each.arguments;
        EXPECT_NE(run.output.find(each.why), std::string::npos) << each.arguments << run.output;
        EXPECT_NE(run.output.find("usage: frogjump-server"), std::string::npos) << each.arguments;
    }
    EXPECT_TRUE(std::filesystem::is_empty(data.Path())) << "a refused command touches nothing";
}

}  // namespace
}  // namespace frogjump::server::testing
