#include <gtest/gtest.h>

#include "server/EarningAllowance.h"
#include "server/Server.h"
#include "tests/server/ServerFixture.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

// The largest amount the type can hold; added to any total above zero it would overflow.
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
// The server's clock also runs on by itself between two calls; this covers 20 s of it.
constexpr std::int64_t SLACK = 20 * ALLOWANCE_REFILL_PER_SECOND;

// A server whose clock the test moves on.
class EarningAllowanceTest : public ::testing::Test {
  protected:
    HttpAnswer Call(const TestPlayer& player, const std::string& function, std::int64_t value) {
        return _client.Call(function, {{"value", value}, {"testUid", player.uid}},
                            player.sessionToken);
    }
    // A failed ASSERT leaves this helper but not the test that called it, which goes on and
    // reports its own failures as well.
    void Wait(std::int64_t seconds) {
        ASSERT_EQ(_client.Post("/v1/test/clock", {{"seconds", seconds}}).status, 200u);
    }
    Json Read(const std::string& path) { return _client.Get("/v1/db" + path).body; }

    // The order of these members is the order of start-up: the folder, the server on it, the
    // client of its port, and last the sign-up through that client.
    TempDir _data;
    ServerProcess _server{_data.Path(), {"--test-clock"}};
    HttpClient _client{_server.Port()};
    TestPlayer _ann = SignUp(_client, "Ann");
};

TEST_F(EarningAllowanceTest, AForgedBalanceIsRefusedAndTheRecordUnchanged) {
    // Stores a balance first, so that the end of the test can tell an unchanged record from an
    // empty one.
    ASSERT_EQ(Call(_ann, "updateBalance", 10).status, 200u);
    for (std::int64_t forged : {std::int64_t{1'000'000'000}, MAX}) {
        HttpAnswer answer = Call(_ann, "updateBalance", forged);
        EXPECT_EQ(answer.status, 403u) << forged;
        EXPECT_EQ(answer.body["error"]["status"], "PERMISSION_DENIED");
        EXPECT_EQ(answer.body["error"]["message"], "more seconds than can have been earned");
    }
    EXPECT_EQ(Read("/users/" + _ann.uid + "/balance"), 10);
}

TEST_F(EarningAllowanceTest, AVandalsContributionIsRefusedAndHonestOnesGoOn) {
    TestPlayer vandal = SignUp(_client, "Vandal");
    EXPECT_EQ(Call(vandal, "contribute", MAX).status, 403u);
    EXPECT_EQ(Read("/totalSeconds"), 0) << "as the fresh tree started";
    EXPECT_EQ(Call(_ann, "contribute", 40).body, (Json{{"result", 40}}));
    EXPECT_EQ(Read("/users/" + _ann.uid + "/contribution"), 40);
}

TEST_F(EarningAllowanceTest, AFullHourCanBeBankedAndRefillsWithTime) {
    ASSERT_EQ(Call(_ann, "updateBalance", ALLOWANCE_CAPACITY_SECONDS).status, 200u);
    // The whole allowance went into the call above, so SLACK more seconds are too many even if the
    // server's clock has run on a little. The refusal must cost nothing, or the exact amounts
    // below would fail.
    EXPECT_EQ(Call(_ann, "updateBalance", ALLOWANCE_CAPACITY_SECONDS + SLACK).status, 403u);
    Wait(100);
    std::int64_t refilled = 100 * ALLOWANCE_REFILL_PER_SECOND;
    // A balance is sent as the new total, not as an increase: the first hour plus what 100 seconds
    // have refilled.
    EXPECT_EQ(Call(_ann, "updateBalance", ALLOWANCE_CAPACITY_SECONDS + refilled + SLACK).status,
              403u);
    EXPECT_EQ(Call(_ann, "updateBalance", ALLOWANCE_CAPACITY_SECONDS + refilled).status, 200u);
    // A long pause fills it again, but never past one hour.
    Wait(2 * 60 * 60);
    std::int64_t balance = ALLOWANCE_CAPACITY_SECONDS + refilled;
    EXPECT_EQ(Call(_ann, "updateBalance", balance + ALLOWANCE_CAPACITY_SECONDS + SLACK).status,
              403u);
    EXPECT_EQ(Call(_ann, "updateBalance", balance + ALLOWANCE_CAPACITY_SECONDS).status, 200u);
}

TEST_F(EarningAllowanceTest, OnlySecondsBeyondTheStoredBalanceCost) {
    // Takes 3000 of the 3600 seconds of the full hour, which leaves 600.
    ASSERT_EQ(Call(_ann, "updateBalance", 3000).status, 200u);
    // Lowering and spending the banked balance cost nothing.
    ASSERT_EQ(Call(_ann, "updateBalance", 2000).status, 200u);
    // Paid from the banked 2000, which leaves the balance at 0 and the allowance at 600.
    ASSERT_EQ(Call(_ann, "contribute", 2000).status, 200u);
    // 600 of the hour are left: a run of 600 may go with a contribution, more may not.
    EXPECT_EQ(Call(_ann, "contribute", 600 + SLACK).status, 403u);
    EXPECT_EQ(Call(_ann, "contribute", 600).status, 200u);
    // The 2000 from the balance and the 600 from the allowance; the refused call added nothing.
    EXPECT_EQ(Read("/totalSeconds"), 2600);
}

TEST_F(EarningAllowanceTest, TheTestClockIsOffUnlessAskedFor) {
    // Started without --test-clock, so the path does not exist there and answers 404. The
    // fixture's server has it, but refuses to turn the clock back.
    ServerProcess plain(_data.Path());
    HttpClient client(plain.Port());
    EXPECT_EQ(client.Post("/v1/test/clock", {{"seconds", 10}}).status, 404u);
    EXPECT_EQ(_client.Post("/v1/test/clock", {{"seconds", -1}}).status, 400u);
}

// The allowance on its own, in a database of its own, at the times the test names.
class AllowanceClockTest : public ::testing::Test {
  protected:
    // Whether `seconds` may be spent at `now`; spent if so.
    bool Spend(std::int64_t seconds, std::int64_t now) {
        try {
            WriteAndWait(*_storage, [&](TreeWriter& writer) {
                SpendAllowance(writer, "ann", seconds, now);
                return Json();
            });
            return true;
        } catch (const protocol::CallError&) {
            return false;
        }
    }

    TempDir _data;
    std::unique_ptr<Storage> _storage = OpenStorage(_data.Path(), std::nullopt);
};

// The server's clock may step back (a corrected system clock, another server on the same
// database): the time since the last spend is then none, neither a debt nor a refill.
TEST_F(AllowanceClockTest, AClockThatStepsBackNeitherDrainsNorRefillsIt) {
    constexpr std::int64_t NOW = 1'800'000'000'000;
    constexpr std::int64_t HOUR_BACK = NOW - 3'600'000;
    ASSERT_TRUE(Spend(600, NOW));
    EXPECT_FALSE(Spend(ALLOWANCE_CAPACITY_SECONDS - 600 + 1, HOUR_BACK));
    EXPECT_TRUE(Spend(ALLOWANCE_CAPACITY_SECONDS - 600, HOUR_BACK));
}

}  // namespace
}  // namespace frogjump::server::testing
