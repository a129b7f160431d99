/*
 * Holds two backend implementations to one contract for reads, sign-in, callable functions,
 * rankings and live subscriptions. A typical test sets operator values through the fixture's
 * clients, signs players up, makes calls and reads the stored data back, stepping frames until
 * each task is finished. Refusals are compared by status name. Fixture members are reached through
 * this-> because the base class depends on the template parameter.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/platform/hosted/ClientSuiteFixture.h"

namespace frogjump::platform::testing {
namespace {

// The same behaviour from the in-memory backend and from the HTTP client of a real server.
template <class Clients>
class ClientSuite : public ClientSuiteFixture<Clients> {};

// Instantiates each typed test below once per client kind, with InMemory or Server in its name.
TYPED_TEST_SUITE(ClientSuite, ClientKinds, ClientKindNames);

TYPED_TEST(ClientSuite, MissingPathsReadAsMissingSnapshots) {
    App app = this->clients.NewApp();
    for (const char* path : {"/users/nobody", "/users/nobody/balance", "/nothing/here"}) {
        DataSnapshot snapshot = this->Read(app, path);
        EXPECT_FALSE(snapshot.Exists()) << path;
        EXPECT_TRUE(snapshot.GetValue().IsNull()) << path;
    }
    // The key is the last part of the path, so it is known even where no value exists.
    EXPECT_EQ(this->Read(app, "/users/nobody").Key(), "nobody");
}

TYPED_TEST(ClientSuite, ReadsKeepTheKindsOfValues) {
    this->clients.SetVersion("250101003");
    // Too large for 32 bits, whose unsigned maximum is 4294967295, so a narrowing on the way from
    // store to client would change the number read.
    this->clients.SetTotalSeconds(9000000000);
    App app = this->clients.NewApp();

    Value version = this->Read(app, "/version").GetValue();
    EXPECT_EQ(version.AsString(), "250101003");
    // The text is all digits, yet it isn't converted: a value is read only as the kind it was
    // stored as, and even an integer isn't handed out as a double.
    EXPECT_THROW(version.AsInt64(), ValueConversionError);
    Value total = this->Read(app, "/totalSeconds").GetValue();
    EXPECT_EQ(total.AsInt64(), 9000000000);
    EXPECT_THROW(total.AsDouble(), ValueConversionError);
    EXPECT_THROW(total.AsString(), ValueConversionError);
}

TYPED_TEST(ClientSuite, SignInAnswersTheUserOfTheToken) {
    App app = this->clients.NewApp();
    Auth auth = Auth::GetAuth(app);
    EXPECT_FALSE(auth.CurrentUser());
    User user =
        Await(this->driver,
              auth.SignInWithCredentialAsync(Credential::FromIdToken(this->IdTokenFor("Ann"))));
    EXPECT_FALSE(user.userId.empty());
    EXPECT_EQ(user.displayName, "Ann");
    EXPECT_EQ(auth.CurrentUser(), user);
}

TYPED_TEST(ClientSuite, SignInRefusesBadTokens) {
    struct Case {
        const char* what;
        std::string token;
    };
    // The last token is properly issued, but for a different audience than the one the clients are
    // set up with, so it is refused for that alone.
    std::vector<Case> cases = {
        {"garbage", "not-a-token"},
        {"empty", ""},
        {"another audience", this->IdTokenFor("Bob", "someone-else")},
    };
    for (const Case& refused : cases) {
        // A new app for each case keeps a session opened by one token from affecting the check of
        // the next.
        App app = this->clients.NewApp();
        Auth auth = Auth::GetAuth(app);
        EXPECT_EQ(
            this->RefusalOf(auth.SignInWithCredentialAsync(Credential::FromIdToken(refused.token))),
            "UNAUTHENTICATED")
            << refused.what;
        EXPECT_FALSE(auth.CurrentUser()) << refused.what;
    }
}

TYPED_TEST(ClientSuite, FunctionsNeedASignIn) {
    App app = this->clients.NewApp();
    auto call = Functions::GetInstance(app).GetHttpsCallable("updateBalance");
    // No account has the uid "x", yet the answer is UNAUTHENTICATED and not PERMISSION_DENIED: the
    // missing session counts before the uid is compared.
    EXPECT_EQ(this->RefusalOf(call.CallAsync(Value::Map{{"value", 1}, {"testUid", "x"}})),
              "UNAUTHENTICATED");
}

TYPED_TEST(ClientSuite, ContributeMovesTheBalanceIntoTheCounter) {
    this->clients.SetTotalSeconds(1000);
    auto ann = this->SignUp("Ann");
    const std::string& uid = ann.user.userId;
    EXPECT_EQ(this->Call(ann.app, "updateBalance", Value::Map{{"value", 30}, {"testUid", uid}}),
              Value(30));
    // Signing up is enough to create the record: the name comes from the account, and the
    // contribution starts at 0.
    EXPECT_EQ(
        this->Read(ann.app, "/users/" + uid).GetValue(),
        (Value::Map{
            {"displayName", "Ann"}, {"avatarUrl", ""}, {"balance", 30}, {"contribution", 0}}));

    // The answer is the new counter, 1000 + 42. The value isn't held to the balance of 30: all 42
    // are credited and the balance goes to 0, not to -12.
    EXPECT_EQ(this->Call(ann.app, "contribute", Value::Map{{"value", 42}, {"testUid", uid}}),
              Value(1042));
    Value record = this->Read(ann.app, "/users/" + uid).GetValue();
    EXPECT_EQ(record.At("balance"), Value(0));
    EXPECT_EQ(record.At("contribution"), Value(42));
    EXPECT_EQ(this->Read(ann.app, "/totalSeconds").GetValue(), Value(1042));
    DataSnapshot contributions = this->Read(ann.app, "/contributions");
    ASSERT_EQ(contributions.ChildrenCount(), 1u);
    Value entry = contributions.Children()[0].GetValue();
    EXPECT_EQ(entry.At("uid"), Value(uid));
    EXPECT_EQ(entry.At("contribution"), Value(42));
    // The time of the entry isn't known beforehand, so it is only required to be positive.
    EXPECT_GT(entry.At("at").AsInt64(), 0);
}

TYPED_TEST(ClientSuite, AddMessageAnswersTheStoredText) {
    auto ann = this->SignUp("Ann");
    // Text outside ASCII shows that the encoding survives the way to the store and back.
    Value result = this->Call(ann.app, "addMessage", Value::Map{{"text", "你好"}, {"push", true}});
    EXPECT_EQ(result.At("text").AsString(), "你好");
    DataSnapshot messages = this->Read(ann.app, "/messages");
    ASSERT_EQ(messages.ChildrenCount(), 1u);
    EXPECT_EQ(messages.Children()[0].GetValue().At("text"), Value("你好"));
}

TYPED_TEST(ClientSuite, RefusedCallsNameTheirStatusAndChangeNothing) {
    // Leaves room for exactly 5 more. The cases below with the value 5 therefore can't fail for
    // overflow, while 6 would pass the 64-bit maximum by one.
    this->clients.SetTotalSeconds(std::numeric_limits<std::int64_t>::max() - 5);
    auto ann = this->SignUp("Ann");
    const std::string uid = ann.user.userId;
    // Gives the record a balance other than 0, so a refused contribute that still emptied it would
    // show in the final comparison.
    this->Call(ann.app, "updateBalance", Value::Map{{"value", 7}, {"testUid", uid}});
    struct Case {
        const char* function;
        Value data;
        const char* status;
    };
    // Covers a wrong sign, a fraction, wrong kinds, missing fields, overlong text and data that
    // isn't a map. A uid other than the caller's gets its own status, as does an unknown function
    // name.
    std::vector<Case> cases = {
        {"contribute", Value::Map{{"value", -1}, {"testUid", uid}}, "INVALID_ARGUMENT"},
        {"contribute", Value::Map{{"value", 1.5}, {"testUid", uid}}, "INVALID_ARGUMENT"},
        {"contribute", Value::Map{{"value", "5"}, {"testUid", uid}}, "INVALID_ARGUMENT"},
        {"contribute", Value::Map{{"value", 5}}, "INVALID_ARGUMENT"},
        {"contribute", Value::Map{{"value", 5}, {"testUid", "someone-else"}}, "PERMISSION_DENIED"},
        {"contribute", Value::Map{{"value", 6}, {"testUid", uid}},
         "INVALID_ARGUMENT"},  // past 64 bits
        {"contribute", Value("5"), "INVALID_ARGUMENT"},
        {"updateBalance", Value::Map{{"value", -3}, {"testUid", uid}}, "INVALID_ARGUMENT"},
        {"updateBalance", Value::Map{{"value", 3}, {"testUid", 3}}, "INVALID_ARGUMENT"},
        {"addMessage", Value::Map{{"text", std::string(1001, 'a')}, {"push", true}},
         "INVALID_ARGUMENT"},
        {"addMessage", Value::Map{{"text", "hi"}}, "INVALID_ARGUMENT"},
        {"addMessage", Value::Map{{"text", 5}, {"push", true}}, "INVALID_ARGUMENT"},
        {"deleteEverything", Value::Map{}, "NOT_FOUND"},
    };
    // Reads the whole tree once the setup is done, so the comparison after the loop notices a
    // change at any path, not just in the fields a case names.
    Value before = this->Read(ann.app, "/").GetValue();
    for (const Case& refused : cases) {
        auto call = Functions::GetInstance(ann.app).GetHttpsCallable(refused.function);
        EXPECT_EQ(this->RefusalOf(call.CallAsync(refused.data)), refused.status)
            << refused.function;
    }
    EXPECT_EQ(this->Read(ann.app, "/").GetValue(), before);
}

TYPED_TEST(ClientSuite, RankingsOfFewPlayersAreWholeAndAscending) {
    std::vector<std::string> uidsByBalance(3);
    // The balances arrive as 30, 10, 20, so an answer in order of arrival would not pass as
    // sorted.
    for (auto [name, balance] : {std::pair{"Cy", 30}, std::pair{"Ann", 10}, std::pair{"Bo", 20}}) {
        auto player = this->SignUp(name);
        this->Call(player.app, "updateBalance",
                   Value::Map{{"value", balance}, {"testUid", player.user.userId}});
        // Contributions become 70, 90 and 80, the reverse ranking of the balances, so ordering by
        // the wrong field would show.
        this->Call(player.app, "contribute",
                   Value::Map{{"value", 100 - balance}, {"testUid", player.user.userId}});
        // Contributing has set the balance to 0, so it is put back for the ranking by balance.
        this->Call(player.app, "updateBalance",
                   Value::Map{{"value", balance}, {"testUid", player.user.userId}});
        // Maps 10, 20 and 30 to the slots 0, 1 and 2: for Cy, 30 / 10 - 1 = 2.
        uidsByBalance[balance / 10 - 1] = player.user.userId;
    }
    App reader = this->clients.NewApp();
    DatabaseReference users = Database::GetInstance(reader).GetReference("/users");

    // A limit above the number of players is no error; all three come back.
    DataSnapshot byBalance = this->Read(users.OrderByChild("balance").LimitToLast(50));
    ASSERT_EQ(byBalance.ChildrenCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(byBalance.Children()[i].Key(), uidsByBalance[i]);
        EXPECT_EQ(byBalance.Children()[i].GetValue().At("balance"),
                  Value(static_cast<int>(10 * (i + 1))));
    }
    DataSnapshot byContribution = this->Read(users.OrderByChild("contribution").LimitToLast(2));
    ASSERT_EQ(byContribution.ChildrenCount(), 2u);  // 80 then 90: the two greatest, ascending
    // Slot 1 is the player with balance 20 and contribution 80, slot 0 the one with 10 and 90.
    EXPECT_EQ(byContribution.Children()[0].Key(), uidsByBalance[1]);
    EXPECT_EQ(byContribution.Children()[1].Key(), uidsByBalance[0]);

    // LimitToFirst counts from the smallest value, and with 50 allowed all of 70, 80 and 90 are
    // returned, also ascending.
    DataSnapshot firstContributions = this->Read(Database::GetInstance(reader)
                                                     .GetReference("/contributions")
                                                     .OrderByChild("contribution")
                                                     .LimitToFirst(50));
    ASSERT_EQ(firstContributions.ChildrenCount(), 3u);
    EXPECT_EQ(firstContributions.Children()[0].GetValue().At("contribution"), Value(70));
    EXPECT_EQ(firstContributions.Children()[2].GetValue().At("contribution"), Value(90));
}

TYPED_TEST(ClientSuite, RankingsTheBackendDoesNotOfferAreRefused) {
    App app = this->clients.NewApp();
    DatabaseReference users = Database::GetInstance(app).GetReference("/users");
    // Building such a query doesn't fail; the refusal arrives through the task of the read.
    // Refused here are a field with no ranking, the limits 0 and 1001, and an ordering without a
    // limit.
    EXPECT_EQ(this->RefusalOf(users.OrderByChild("displayName").LimitToLast(5).GetValueAsync()),
              "INVALID_ARGUMENT");
    EXPECT_EQ(this->RefusalOf(users.OrderByChild("balance").LimitToLast(0).GetValueAsync()),
              "INVALID_ARGUMENT");
    EXPECT_EQ(this->RefusalOf(users.OrderByChild("balance").LimitToFirst(1001).GetValueAsync()),
              "INVALID_ARGUMENT");
    EXPECT_EQ(this->RefusalOf(users.OrderByChild("balance").GetValueAsync()), "INVALID_ARGUMENT");
}

TYPED_TEST(ClientSuite, AWatcherSeesEachChangeByAnotherClientOnce) {
    this->clients.SetTotalSeconds(100);
    App watcher = this->clients.NewApp();
    DatabaseReference total = Database::GetInstance(watcher).GetReference("/totalSeconds");
    ValueRecorder recorder;
    total.ValueChanged.Add(&recorder, &ValueRecorder::OnChanged);
    // Subscribing delivers the current value first. Waiting for it before making a change ensures
    // that 100 gets an entry of its own; otherwise the first value seen could already be 105.
    ASSERT_TRUE(StepUntil(this->driver, [&] { return recorder.Saw(100); }));

    auto ann = this->SignUp("Ann");
    const std::string uid = ann.user.userId;
    this->Call(ann.app, "contribute", Value::Map{{"value", 5}, {"testUid", uid}});
    ASSERT_TRUE(StepUntil(this->driver, [&] { return recorder.Saw(105); }));
    // Adding 0 leaves the counter at 105. There is nothing to wait for here, but a repeated 105
    // would appear in the exact list compared after 112 has arrived.
    this->Call(ann.app, "contribute", Value::Map{{"value", 0}, {"testUid", uid}});  // no change
    this->Call(ann.app, "contribute", Value::Map{{"value", 7}, {"testUid", uid}});
    ASSERT_TRUE(StepUntil(this->driver, [&] { return recorder.Saw(112); }));

    EXPECT_EQ(recorder.Values(), (std::vector<Value>{100, 105, 112}));
    EXPECT_EQ(recorder.seen.back().snapshot->Key(), "totalSeconds");

    // Detached: a later change reaches a second recorder but no longer the first.
    total.ValueChanged.Remove(&recorder, &ValueRecorder::OnChanged);
    ValueRecorder later;
    total.ValueChanged.Add(&later, &ValueRecorder::OnChanged);
    this->Call(ann.app, "contribute", Value::Map{{"value", 1}, {"testUid", uid}});
    // Once the second recorder has 113, the change has been delivered, so the first one's count of
    // 3 means it was detached and not merely that the news was still on its way.
    ASSERT_TRUE(StepUntil(this->driver, [&] { return later.Saw(113); }));
    EXPECT_EQ(recorder.seen.size(), 3u);
}

TYPED_TEST(ClientSuite, ARefusedWatchDeliversItsError) {
    App app = this->clients.NewApp();
    ValueRecorder recorder;
    // The query is a temporary that is gone after this statement, yet the subscription lives on.
    // Add itself doesn't report the refusal: it comes as a notification with the error set and no
    // snapshot, so a handler has to check which of the two it got.
    Database::GetInstance(app)
        .GetReference("/users")
        .OrderByChild("displayName")
        .LimitToLast(3)
        .ValueChanged.Add(&recorder, &ValueRecorder::OnChanged);
    ASSERT_TRUE(StepUntil(this->driver, [&] { return !recorder.seen.empty(); }));
    ASSERT_TRUE(recorder.seen[0].error);
    EXPECT_EQ(recorder.seen[0].error->StatusName(), "INVALID_ARGUMENT");
    EXPECT_FALSE(recorder.seen[0].snapshot);
}

TYPED_TEST(ClientSuite, TheDependencyCheckFindsTheBackendAvailable) {
    // The check takes no app as an argument, so the default instance is set before it is called.
    App::SetDefaultInstance(this->clients.NewApp());
    Completion<DependencyStatus> status;
    std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id continuationThread;
    // The completion is captured by copy and shares its state with the one whose task is awaited
    // below. The thread id is captured by reference and stored before SetResult, so it is there
    // once the task has finished.
    DependencyCheck::CheckAndFixDependenciesAsync([&, status](DependencyStatus found) {
        continuationThread = std::this_thread::get_id();
        status.SetResult(found);
    });
    EXPECT_EQ(Await(this->driver, status.GetTask()), DependencyStatus::Available);
    // Continuations of this check run off the main thread, so they have to hand over work that
    // belongs there.
    EXPECT_NE(continuationThread, mainThread);
    // The default instance is static state; left in place, it would carry this test's client into
    // later tests.
    App::ClearDefaultInstance();
}

}  // namespace
}  // namespace frogjump::platform::testing
