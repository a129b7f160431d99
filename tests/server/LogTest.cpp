/*
 * Runs a server through a start, three requests and a stop, then searches its collected output for
 * a line on each.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/server/support/HttpClient.h"
#include "tests/server/support/LogLines.h"
#include "tests/server/support/RawHttp.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

TEST(LogTest, EachLineHasItsTimeAndLevelAndARequestsLineItsClient) {
    TempDir data;
    ServerProcess server(data.Path());
    HttpClient client(server.Port());
    ASSERT_EQ(client.Get("/v1/ready").status, 200u);
    ASSERT_EQ(client.Get("/v1/nowhere").status, 404u);
    // The unknown HTTP version is refused with 505, and the log line then has dashes in place of
    // method and path.
    ASSERT_EQ(SendRaw(server.Port(), "GET /v1/health HTTP/9.9\r\nHost: x\r\n\r\n").status, 505u);
    // Stopping comes before the output is read, so that the line about the stop is in it.
    EXPECT_EQ(server.Stop(), 0);

    std::string log = server.Output();
    struct Line {
        const char* what;
        std::string pattern;
    };
    const Line expected[] = {
        {"a start", R"(Z info frogjump-server listening on 127\.0\.0\.1:)"},
        {"a request answered", R"(Z info 127\.0\.0\.1 GET /v1/ready 200 [0-9.]+ms)"},
        {"a request refused", R"(Z info 127\.0\.0\.1 GET /v1/nowhere 404 )"},
        {"a request not understood", R"(Z warning 127\.0\.0\.1 - - 505 )"},
        {"a stop", R"(Z info frogjump-server stopped)"},
    };
    // Each pattern is searched for anywhere in the log, so the order of the lines is not checked.
    for (const Line& line : expected) {
        EXPECT_TRUE(std::regex_search(log, std::regex(line.pattern))) << line.what << "\n" << log;
    }
    ExpectEveryLineHasItsTimeAndLevel(log);
}

}  // namespace
}  // namespace frogjump::server::testing
