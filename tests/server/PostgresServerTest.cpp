#include <gtest/gtest.h>

#include "tests/server/support/HttpClient.h"
#include "tests/server/support/PostgresDatabase.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

// Two server processes that share one PostgreSQL database.
class PostgresServerTest : public ::testing::Test {
  protected:
    PostgresDatabase database;
    TempDir dataA, dataB;
    ServerProcess a{dataA.Path(), {"--postgres", database.Url()}};
    ServerProcess b{dataB.Path(), {"--postgres", database.Url()}};
    HttpClient clientA{a.Port()};
};

// A contribution through one process reaches a watcher of the other.
TEST_F(PostgresServerTest, ChangeThroughOneProcessReachesWatcherOfTheOther) {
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

// A player signed out through one process is refused by the other on the next call, and a
// call repeated with its key through the other process is answered without counting again.
TEST_F(PostgresServerTest, SessionsAndIdempotencyKeysHoldAcrossProcesses) {
    HttpClient clientB(b.Port());
    TestPlayer ann = SignUp(clientA, "Ann");
    protocol::Json gift = {{"value", 5}, {"testUid", ann.uid}};

    ASSERT_EQ(clientA.Call("contribute", gift, ann.sessionToken, "key-1").status, 200u);
    EXPECT_EQ(clientB.Call("contribute", gift, ann.sessionToken, "key-1").body,
              (protocol::Json{{"result", 5}}));
    EXPECT_EQ(clientB.Get("/v1/db/totalSeconds").body, 5);

    ASSERT_EQ(clientA.Post("/v1/auth/signOut", protocol::Json::object(), ann.sessionToken).status,
              200u);
    EXPECT_EQ(clientB.Call("contribute", gift, ann.sessionToken).status, 401u);
}

}  // namespace
}  // namespace frogjump::server::testing
