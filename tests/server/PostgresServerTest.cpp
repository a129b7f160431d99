#include <gtest/gtest.h>

#include "tests/server/support/HttpClient.h"
#include "tests/server/support/PostgresDatabase.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

// Two server processes share one PostgreSQL database: a contribution through one reaches a
// watcher of the other.
TEST(PostgresServerTest, ChangeThroughOneProcessReachesWatcherOfTheOther) {
    PostgresDatabase database;
    TempDir dataA, dataB;
    ServerProcess a(dataA.Path(), {"--postgres", database.Url()});
    ServerProcess b(dataB.Path(), {"--postgres", database.Url()});
    HttpClient clientA(a.Port());

    EventStream watch(b.Port(), "/v1/db/totalSeconds");
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 0);
    TestPlayer ann = SignUp(clientA, "Ann");
    ASSERT_EQ(
        clientA.Call("contribute", {{"value", 77}, {"testUid", ann.uid}}, ann.sessionToken).status,
        200u);

    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 77);
    // The session made through one process is good on the other as well.
    HttpClient clientB(b.Port());
    EXPECT_EQ(
        clientB.Call("contribute", {{"value", 3}, {"testUid", ann.uid}}, ann.sessionToken).body,
        (protocol::Json{{"result", 80}}));
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 80);
}

}  // namespace
}  // namespace frogjump::server::testing
