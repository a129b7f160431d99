/*
 * Runs the backend helper against an in-memory store and checks its results, its dialogs and its
 * log lines. Tasks advance as frames are stepped: Finish does that until a result is there, while
 * reads that open a dialog are stepped by hand because they stay pending until OK is clicked. The
 * event for the total seconds is static, so it is shared by the tests and has to be emptied after
 * each one.
 */
#include <gmock/gmock.h>

#include "backend/FirebaseHelper.h"
#include "tests/backend/BackendFixture.h"

namespace frogjump::backend::testing {
namespace {

using namespace platform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class FirebaseHelperTest : public BackendFixture {
  protected:
    // Handlers are kept with a pointer to their listener, which may live in a test body, so none
    // may stay subscribed for the next test.
    ~FirebaseHelperTest() override { FirebaseHelper::onTotalSecondsChanged.Clear(); }
};

struct TotalsListener {
    std::vector<std::int64_t> totals;
    void OnTotal(std::int64_t seconds) { totals.push_back(seconds); }
};

TEST_F(FirebaseHelperTest, MissingValueIsReportedInADialogAndFailsOnlyAfterItCloses) {
    struct Case {
        const char* message;
        // The app is a parameter and not a capture, so the suspended coroutine holds its own copy.
        // Returning Task<> lets reads with different result types share one table.
        std::function<Task<>(App)> read;
    };
    const Case cases[] = {
        {"版本获取错误", [](App a) -> Task<> { co_await FirebaseHelper::GetVersion(a); }},
        {"新闻获取错误", [](App a) -> Task<> { co_await FirebaseHelper::GetNews(a); }},
        {"时间获取错误", [](App a) -> Task<> { co_await FirebaseHelper::InitTotalSeconds(a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Task<> read = c.read(app);
        StepUntil([] { return VisibleDialog() != nullptr; });
        ASSERT_NE(VisibleDialog(), nullptr);
        EXPECT_EQ(Dialog().messageBoxText->text, c.message);
        EXPECT_EQ(Dialog().caption->text, "");
        // Extra frames with the dialog open show that the read does not end by itself after a
        // while.
        driver.StepFrames(3);
        EXPECT_FALSE(read.IsCompleted()) << "waits for the player";
        // Closing the dialog is what lets the task fail, and the exception carries the same text
        // that was shown.
        Dialog().ok->Click();
        StepUntil([&] { return read.IsCompleted(); });
        EXPECT_THAT([&] { read.Result(); },
                    ::testing::ThrowsMessage<std::runtime_error>(c.message));
    }
}

TEST_F(FirebaseHelperTest, ValueOfAnotherKindFailsWithoutADialog) {
    // The value exists but is a string, so this is a conversion failure and not the missing value
    // that opens a dialog.
    store->Set("/news", Value("not a map"));
    Task<Value::Map> news = FirebaseHelper::GetNews(app);
    StepUntil([&] { return news.IsCompleted(); });
    EXPECT_THROW(news.Result(), ValueConversionError);
    EXPECT_EQ(VisibleDialog(), nullptr);
}

TEST_F(FirebaseHelperTest, ReadsReturnTheStoredValues) {
    store->Set("/version", Value("release v25122301"));
    store->Set("/news",
               Value(Value::Map{{"shouldDisplay", true}, {"caption", "c"}, {"text", "t"}}));
    EXPECT_EQ(Finish(FirebaseHelper::GetVersion(app)), "release v25122301");
    EXPECT_EQ(Finish(FirebaseHelper::GetNews(app)).at("caption"), Value("c"));
    EXPECT_TRUE(log.Contains(LogLevel::Information, "map")) << "the news logs its kind";
}

TEST_F(FirebaseHelperTest, PlayerWithoutARecordGetsOneWithZeroAmounts) {
    // Nothing is stored under this player yet, so the call has to create the record as well as
    // return it.
    Value::Map record = Finish(FirebaseHelper::GetPlayerData(player.userId, app));
    EXPECT_EQ(record.at("balance"), Value(std::int64_t{0}));
    EXPECT_EQ(record.at("contribution"), Value(std::int64_t{0}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "This user has no data"));
    Value stored = store->Get("/users/" + player.userId);
    ASSERT_FALSE(stored.IsNull()) << "updateBalance created the record";
    EXPECT_EQ(stored.At("balance").AsInt64(), 0);

    // With a record present the stored 42 must come back, which shows that the zeros are written
    // just for a missing one.
    store->Set("/users/" + player.userId + "/balance", Value(std::int64_t{42}));
    EXPECT_EQ(Finish(FirebaseHelper::GetPlayerData(player.userId, app)).at("balance"),
              Value(std::int64_t{42}));
}

TEST_F(FirebaseHelperTest, FunctionsYieldOneOrFailWithTheBackendsError) {
    EXPECT_EQ(Finish(FirebaseHelper::UpdateBalance(120, player.userId, app)), 1);
    EXPECT_EQ(Finish(FirebaseHelper::Contribute(127, player.userId, app)), 1);
    // The total holds the contributed 127 alone; the balance of 120 sent before does not count
    // towards it.
    EXPECT_EQ(store->Get("/totalSeconds").AsInt64(), 127);
    EXPECT_EQ(store->Get("/users/" + player.userId).At("contribution").AsInt64(), 127);
    // The id is not that of the signed-in player, so the backend refuses and Finish rethrows the
    // refusal.
    EXPECT_THAT([&] { Finish(FirebaseHelper::Contribute(1, "someone else", app)); },
                ::testing::Throws<BackendError>());
}

TEST_F(FirebaseHelperTest, RankingOfFewerThanFiftyPlayersReturnsThemAllAscending) {
    // The balances are chosen so that ascending order, b, c, a, differs from both the key order
    // and the order of insertion.
    for (auto [name, balance] : {std::pair{"a", 30}, {"b", 10}, {"c", 20}}) {
        store->Set(std::string("/users/") + name,
                   Value(Value::Map{{"displayName", name},
                                    {"avatarUrl", ""},
                                    {"balance", std::int64_t{balance}},
                                    {"contribution", std::int64_t{0}}}));
    }
    DataSnapshot ranking = Finish(FirebaseHelper::GetBalanceLeaderboard(app));
    std::vector<std::string> order;
    for (const DataSnapshot& child : ranking.Children()) {
        order.push_back(child.Key());
    }
    EXPECT_THAT(order, ElementsAre("b", "c", "a"));
}

TEST_F(FirebaseHelperTest, CounterChangesReachTheEventAndBadNotificationsCallNoHandler) {
    store->Set("/totalSeconds", Value(std::int64_t{100}));
    EXPECT_EQ(Finish(FirebaseHelper::InitTotalSeconds(app)), 100);
    // Changes arrive in later frames, so every write to the counter below is followed by steps as
    // well.
    driver.StepFrames(2);

    store->Set("/totalSeconds", Value(1.5));  // nobody listens: not even read
    driver.StepFrames(2);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());

    TotalsListener listener;
    FirebaseHelper::onTotalSecondsChanged.Add(&listener, &TotalsListener::OnTotal);
    store->Set("/totalSeconds", Value(std::int64_t{200}));
    driver.StepFrames(2);
    // 2.5 is not an integer: the notification ends as one logged error and the listener is not
    // called.
    store->Set("/totalSeconds", Value(2.5));
    driver.StepFrames(2);
    EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre(HasSubstr("expected integer")));
    // An empty value removes the counter, which is reported as a missing snapshot.
    store->Set("/totalSeconds", Value());
    driver.StepFrames(2);
    EXPECT_THAT(log.Texts(LogLevel::Error).back(), HasSubstr("Snapshot doesn't exist"));
    // Of the three changes made while it was subscribed, just the 200 reached the listener.
    EXPECT_THAT(listener.totals, ElementsAre(200));
}

}  // namespace
}  // namespace frogjump::backend::testing
