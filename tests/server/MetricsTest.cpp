/*
 * Runs a server with a metrics address of its own, scrapes it before and after a known list of
 * calls, and checks how far each series moved. Comparing differences keeps the test independent of
 * what the server counted while starting. A second test checks which address and which paths give
 * metrics at all.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

#include "server/auth/HttpGet.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

HttpPage Scrape(std::uint16_t port, const std::string& target = "/metrics") {
    return HttpGet(fmt::format("http://127.0.0.1:{}{}", port, target));
}

// The value of one series of a scrape, written as it appears there; 0 while it has none.
double Sample(const std::string& scrape, const std::string& series) {
    // The newline ties the match to the start of a line and the space ends the name, so a longer
    // name with the same beginning does not match. Those two characters are the 2 added below: for
    // "frogjump_watchers", 17 long, the number starts 19 past the newline.
    std::size_t line = scrape.find("\n" + series + " ");
    return line == std::string::npos ? 0 : std::stod(scrape.substr(line + series.size() + 2));
}

TEST(MetricsTest, AScrapeShowsWhatTheServerDidSinceTheLastOne) {
    TempDir data;
    // Port 0 lets the system choose a free port, which MetricsPort() then reports.
    ServerProcess server(data.Path(), {"--metrics-listen", "127.0.0.1:0"});
    ASSERT_NE(server.MetricsPort(), 0) << server.Output();
    HttpPage before = Scrape(server.MetricsPort());
    ASSERT_EQ(before.status, 200);
    EXPECT_EQ(before.contentType, "text/plain; version=0.0.4; charset=utf-8");

    HttpClient client(server.Port());
    ASSERT_EQ(client.Get("/v1/health").status, 200);
    TestPlayer ann = SignUp(client, "Ann");
    // Sent without a session token: this one call moves both the 401 count and the UNAUTHENTICATED
    // refusals, and adds nothing to the writes.
    ASSERT_EQ(client.Call("contribute", {{"value", 5}, {"testUid", ann.uid}}, "").status, 401);
    ASSERT_EQ(
        client.Call("updateBalance", {{"value", 5}, {"testUid", ann.uid}}, ann.sessionToken).status,
        200);
    // The stream stays open during the second scrape, because the watcher and topic series show
    // what is being watched at that moment. Waiting for the first value makes sure the server has
    // taken up the watch.
    EventStream watch(server.Port(), "/v1/db/totalSeconds");
    ASSERT_TRUE(watch.NextValue(std::chrono::seconds(10)));
    std::string after = Scrape(server.MetricsPort()).body;

    struct Moved {
        std::string series;
        double by;
    };
    const Moved moves[] = {
        {R"(frogjump_http_requests_total{endpoint="health",status="200"})", 1},
        {R"(frogjump_http_requests_total{endpoint="function",status="401"})", 1},
        {R"(frogjump_http_requests_total{endpoint="function",status="200"})", 1},
        {R"(frogjump_http_requests_total{endpoint="watch",status="200"})", 1},
        {R"(frogjump_http_request_duration_seconds_count{endpoint="health"})", 1},
        {R"(frogjump_sign_ins_total{outcome="ok"})", 1},
        {R"(frogjump_refusals_total{reason="UNAUTHENTICATED"})", 1},
        // The new account, the sign-in's session and the balance, in one group or more.
        {"frogjump_commit_group_writes_sum", 3},
        {"frogjump_watchers", 1},
        {"frogjump_watch_topics", 1},
    };
    for (const Moved& move : moves) {
        EXPECT_EQ(Sample(after, move.series) - Sample(before.body, move.series), move.by)
            << move.series << "\n"
            << after;
    }
    // The three writes may share a commit or not, so the number of commits has a lower bound and
    // no exact value.
    EXPECT_GE(
        Sample(after, "frogjump_commits_total") - Sample(before.body, "frogjump_commits_total"), 1);
    EXPECT_EQ(Sample(after, "frogjump_storage_errors_total"), 0);
    // A player's session token must not show up in the scrape, for instance as a label.
    EXPECT_EQ(after.find(ann.sessionToken), std::string::npos);
}

TEST(MetricsTest, MetricsAreOffByDefaultAndOnlyOnTheirOwnAddress) {
    TempDir data;
    {
        // The block ends this server's lifetime before the next one starts on the same data
        // directory.
        ServerProcess plain(data.Path());
        EXPECT_EQ(plain.MetricsPort(), 0);
        EXPECT_EQ(Scrape(plain.Port()).status, 404);
    }
    ServerProcess server(data.Path(), {"--metrics-listen", "127.0.0.1:0"});
    EXPECT_EQ(Scrape(server.Port()).status, 404) << "the players' address has no metrics";
    EXPECT_EQ(Scrape(server.MetricsPort(), "/v1/health").status, 404);
    // A query string does not keep the path from matching.
    EXPECT_EQ(Scrape(server.MetricsPort(), "/metrics?x=1").status, 200);
}

}  // namespace
}  // namespace frogjump::server::testing
