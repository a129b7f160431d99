/*
 * Checks that content missing from the tree is filled in at start and that existing values are
 * left alone. The storage tests call WriteMissingContent directly and read the tree back through
 * the same query parser and reader; the last test sees the same behaviour from outside, through a
 * server's HTTP answers and printed output across a restart.
 */
#include <gtest/gtest.h>

#include "server/Admin.h"
#include "server/Server.h"
#include "server/TreeReads.h"
#include "server/storage/SqliteStorage.h"
#include "tests/server/ServerFixture.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

// The tree is read inside the callback, while the reader is valid, and the value is returned right
// after, so this relies on the callback having run by the time storage.Read returns.
Json Read(Storage& storage, const std::string& target) {
    Json value;
    storage.Read([&](TreeReader& reader) { value = ReadTree(reader, ParseTreeQuery(target)); });
    return value;
}

class StartingContentTest : public ::testing::Test {
  protected:
    // The directory is declared first because the database file lies in it; it is also destroyed
    // last.
    TempDir _dir;
    SqliteStorage _storage{(_dir.Path() / "tree.sqlite").string()};
};

TEST_F(StartingContentTest, FreshTreeGetsTheVersionHiddenNewsAndTheDefaultCounter) {
    ServerOptions defaults;
    std::vector<std::string> written =
        WriteMissingContent(_storage, {"release v25010101", defaults.initialTotalSeconds});

    EXPECT_EQ(Read(_storage, "/"),
              (Json{{"version", "release v25010101"},
                    {"news", {{"shouldDisplay", false}, {"caption", ""}, {"text", ""}}},
                    {"totalSeconds", 6'000'000'000}}));
    EXPECT_EQ(written.size(), 3u);
    // The counter offered now is 0 instead of 6,000,000,000, yet nothing is written, because a
    // value is already there.
    EXPECT_EQ(WriteMissingContent(_storage, {"release v25010101", 0}).size(), 0u)
        << "a second start writes nothing";
}

TEST_F(StartingContentTest, WhatTheOperatorSetIsKept) {
    SetNews(_storage, true, "body", "title");
    // Zero is a value the operator chose, not a missing one. A test for "counter is zero" in place
    // of "counter is absent" would put 42 here.
    SetTotalSeconds(_storage, 0);

    std::vector<std::string> written = WriteMissingContent(_storage, {"release v25010101", 42});

    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "/version = \"release v25010101\"");
    EXPECT_EQ(Read(_storage, "/news/caption"), "body");
    EXPECT_EQ(Read(_storage, "/totalSeconds"), 0);
}

// The server writes the starting content itself and says so; a restart leaves it alone.
class FreshServerTest : public ServerFixture {};

TEST_F(FreshServerTest, StartsReadyAndSaysWhatItWrote) {
    HttpAnswer tree = _client->Get("/v1/db/");
    EXPECT_EQ(tree.body["version"], FROGJUMP_TEST_VERSION_STAMP);
    EXPECT_EQ(tree.body["news"]["shouldDisplay"], false);
    EXPECT_EQ(tree.body["totalSeconds"], 0);  // the fixture's --initial-total-seconds
    EXPECT_NE(_server->Output().find("fresh tree: wrote /totalSeconds = 0"), std::string::npos)
        << _server->Output();

    // Stops the first server before another one opens the same directory. The restart offers 77,
    // so a counter still at 0 shows that the stored value won.
    _server.reset();
    ServerProcess restarted(_data.Path(), {"--initial-total-seconds", "77"});
    EXPECT_EQ(HttpClient(restarted.Port()).Get("/v1/db/totalSeconds").body, 0);
    EXPECT_EQ(restarted.Output().find("fresh tree"), std::string::npos) << restarted.Output();
}

}  // namespace
}  // namespace frogjump::server::testing
