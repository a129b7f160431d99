/*
 * Runs real server processes, each on a temporary data folder of its own, and checks over HTTP how
 * they answer with a working database and with one that refuses connections. Liveness and
 * readiness are told apart: health stays 200 while readiness turns to 503. The last test sends raw
 * requests, then stops the server and reads its log, so that the terse answers and the detailed
 * log come from the same failures.
 */
#include <fmt/format.h>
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

// Nothing listens on port 1 of the loopback: the database is down, and says so at once.
constexpr std::string_view DOWN_DATABASE_HOST = "127.0.0.1";
const std::string DOWN_DATABASE = "postgresql://frogjump@127.0.0.1:1/frogjump";

TEST(ReadinessTest, AHealthySqliteServerIsReady) {
    TempDir data;
    ServerProcess server(data.Path());
    HttpClient client(server.Port());
    HttpAnswer ready = client.Get("/v1/ready");
    EXPECT_EQ(ready.status, 200u);
    EXPECT_EQ(ready.body["status"], "ready");
    EXPECT_EQ(client.Get("/v1/health").status, 200u);
}

TEST(ReadinessTest, AServerWhoseDatabaseIsDownIsAliveButNotReady) {
    TempDir data;
    ServerProcess server(data.Path(), {"--postgres", DOWN_DATABASE});
    HttpClient client(server.Port());
    EXPECT_EQ(client.Get("/v1/health").status, 200u) << "the process itself is well";
    HttpAnswer ready = client.Get("/v1/ready");
    EXPECT_EQ(ready.status, 503u) << ready.body;
    EXPECT_EQ(ready.retryAfter, "1");
    EXPECT_EQ(ready.body["error"]["status"], "UNAVAILABLE");
}

// What a client is told of a database that is down is short and names nothing of the
// server's insides; the log has the database's own words, on one line each.
TEST(ReadinessTest, RefusalsOfADownDatabaseSayLittleAndTheLogSaysWhy) {
    TempDir data;
    ServerProcess server(data.Path(), {"--postgres", DOWN_DATABASE});
    struct Case {
        const char* what;
        std::string request;
    };
    // The write's Content-Length must match its body byte for byte: {"displayName":"Ann"} is 1 +
    // 13 + 1 + 5 + 1 = 21, so another name needs another length.
    const Case cases[] = {
        {"readiness", "GET /v1/ready HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"a read", "GET /v1/db/totalSeconds HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"a watch",
         "GET /v1/db/totalSeconds HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n"},
        {"a write",
         "POST /v1/idp/accounts HTTP/1.1\r\nHost: x\r\nContent-Length: 21\r\n\r\n"
         "{\"displayName\":\"Ann\"}"},
    };
    // One server takes all the cases in turn, so a refusal must also leave it able to answer the
    // next request.
    for (const Case& c : cases) {
        RawAnswer answer = SendRaw(server.Port(), c.request);
        EXPECT_EQ(answer.status, 503u) << c.what << ": " << answer.body;
        EXPECT_FALSE(answer.fields["Retry-After"].empty()) << c.what;
        // The last entry is a backslash and an n, the way JSON writes a line break: a database
        // message of several lines copied into the body would show it.
        for (std::string_view inside : {DOWN_DATABASE_HOST, std::string_view("port"),
                                        std::string_view("postgres"), std::string_view("\\n")}) {
            EXPECT_EQ(answer.body.find(inside), std::string::npos)
                << c.what << " tells " << inside << ": " << answer.body;
        }
    }
    // Stopped before its output is read, so that the log checked below covers the shutdown too.
    EXPECT_EQ(server.Stop(), 0);

    std::string log = server.Output();
    // A dot matches no line break here, so the address must stand on the same line as the error.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(error storage failed: .*127\.0\.0\.1)")))
        << log;
    ExpectEveryLineHasItsTimeAndLevel(log);
}

}  // namespace
}  // namespace frogjump::server::testing
