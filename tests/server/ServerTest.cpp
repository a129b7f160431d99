/*
 * Drives a running server over HTTP and judges it by its answers and by what can be read back
 * under /v1/db. A typical test signs a player up, calls a function with that player's uid and
 * session token, then reads the paths the call should have changed. Tests of refusals compare the
 * whole database before and after instead. Concurrent tests give each thread a client of its own,
 * and the operator's tests run the server binary's admin commands on the data folder the live
 * server is using.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "tests/server/ServerFixture.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

class ServerTest : public ServerFixture {
  protected:
    // Reads a database path and returns its JSON. A status other than 200 is recorded as a failure
    // without ending the test, so the caller then goes on with the body of the refusal.
    Json Read(const std::string& path) {
        HttpAnswer answer = _client->Get("/v1/db" + path);
        EXPECT_EQ(answer.status, 200u) << path << " " << answer.body;
        return answer.body;
    }
};

TEST_F(ServerTest, HealthCheckAnswersAvailable) {
    EXPECT_EQ(_client->Get("/v1/health").body, (Json{{"status", "available"}}));
}

TEST_F(ServerTest, UnknownEndpointsAreNotFound) {
    // The path begins with the letters of /v1/db but is another endpoint, so matching on the bare
    // prefix would wrongly answer it.
    EXPECT_EQ(_client->Get("/v1/dbx").status, 404u);
    EXPECT_EQ(_client->Post("/v1/nothing", Json::object()).body["error"]["status"], "NOT_FOUND");
}

TEST_F(ServerTest, MissingPathsReadNull) {
    for (const char* path :
         {"/users", "/users/nobody", "/contributions", "/messages", "/nothing/here"}) {
        // Read also expects status 200, so a path that holds nothing is an ordinary answer of JSON
        // null and not a 404.
        EXPECT_TRUE(Read(path).is_null()) << path;
    }
}

TEST_F(ServerTest, RankingOfFewerThanFiftyPlayersReturnsThemAllAscending) {
    std::vector<TestPlayer> players;
    // Neither this order nor its reverse is ascending, so the ranking cannot pass by returning the
    // players as they were created. The balance 10 belongs to the second one, players[1].
    for (int balance : {30, 10, 20}) {
        players.push_back(SignUp(*_client, fmt::format("p{}", balance)));
        _client->Call("updateBalance", {{"value", balance}, {"testUid", players.back().uid}},
                      players.back().sessionToken);
    }
    Json ranking = Read("/users?orderBy=balance&limitToLast=50");
    ASSERT_EQ(ranking.size(), 3u);
    EXPECT_EQ(ranking[0].at("key"), players[1].uid);
    EXPECT_EQ(ranking[0].at("value").at("balance"), 10);
    EXPECT_EQ(ranking[1].at("value").at("balance"), 20);
    EXPECT_EQ(ranking[2].at("value").at("balance"), 30);
    EXPECT_EQ(ranking[2].at("value").at("displayName"), "p30");
}

TEST_F(ServerTest, MalformedQueriesAreRefused) {
    // Each target has one fault: half of the orderBy and limitToLast pair, a limit of 0, 1001 or
    // x, two limits at once, a field or path that cannot be ranked, an unsupported parameter, or a
    // percent escape that is not hexadecimal.
    for (const char* target :
         {"/users?orderBy=balance", "/users?limitToLast=5", "/users?orderBy=balance&limitToLast=0",
          "/users?orderBy=balance&limitToLast=1001", "/users?orderBy=balance&limitToLast=x",
          "/users?orderBy=balance&limitToLast=5&limitToFirst=5",
          "/users?orderBy=displayName&limitToLast=5", "/news?orderBy=balance&limitToLast=5",
          "/users?shallow=true", "/users/%zz"}) {
        HttpAnswer answer = _client->Get(std::string("/v1/db") + target);
        EXPECT_EQ(answer.status, 400u) << target;
        EXPECT_EQ(answer.body["error"]["status"], "INVALID_ARGUMENT") << target;
    }
}

TEST_F(ServerTest, ContributeMovesTheBalanceIntoCounterAndContribution) {
    TestPlayer ann = SignUp(*_client, "Ann");
    // The balance is set 7 below the 127 contributed next. The call still succeeds: the counter
    // and the player's contribution grow by the full 127, and the balance stops at 0 instead of
    // falling to -7.
    _client->Call("updateBalance", {{"value", 120}, {"testUid", ann.uid}}, ann.sessionToken);
    HttpAnswer answer =
        _client->Call("contribute", {{"value", 127}, {"testUid", ann.uid}}, ann.sessionToken);

    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.body, (Json{{"result", 127}}));
    EXPECT_EQ(Read("/totalSeconds"), 127);
    EXPECT_EQ(Read("/users/" + ann.uid), (Json{{"displayName", "Ann"},
                                               {"avatarUrl", "https://avatars.example.com/Ann"},
                                               {"balance", 0},
                                               {"contribution", 127}}));
    Json gifts = Read("/contributions");
    ASSERT_EQ(gifts.size(), 1u);
    // The test does not know the key the server filed the gift under, so it takes the sole entry
    // through begin(); the size check above must therefore stop the test when the count is wrong.
    EXPECT_EQ(gifts.begin().value().at("uid"), ann.uid);
    EXPECT_EQ(gifts.begin().value().at("contribution"), 127);
    EXPECT_TRUE(gifts.begin().value().at("at").is_number_integer());
}

TEST_F(ServerTest, UpdateBalanceCreatesTheRecordThenSetsIt) {
    TestPlayer bob = SignUp(*_client, "Bob");
    // Setting a balance of 0 must still create the record, with the name and photo from the
    // sign-in and a contribution of 0.
    _client->Call("updateBalance", {{"value", 0}, {"testUid", bob.uid}}, bob.sessionToken);
    EXPECT_EQ(Read("/users/" + bob.uid), (Json{{"displayName", "Bob"},
                                               {"avatarUrl", "https://avatars.example.com/Bob"},
                                               {"balance", 0},
                                               {"contribution", 0}}));
    _client->Call("updateBalance", {{"value", 3600}, {"testUid", bob.uid}}, bob.sessionToken);
    // A path may go down to a single field, which is answered as the bare number.
    EXPECT_EQ(Read("/users/" + bob.uid + "/balance"), 3600);
}

TEST_F(ServerTest, AddMessageStoresTheText) {
    TestPlayer ann = SignUp(*_client, "Ann");
    // The text is not ASCII, so both the echoed answer and the stored message show that UTF-8
    // passes through unchanged.
    HttpAnswer answer =
        _client->Call("addMessage", {{"text", "你好"}, {"push", true}}, ann.sessionToken);
    EXPECT_EQ(answer.body, (Json{{"result", {{"text", "你好"}}}}));
    Json messages = Read("/messages");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.begin().value().at("text"), "你好");
}

struct Refusal {
    const char* what;
    std::string function;
    Json data;  // "UID" in a string stands for the caller's uid
    unsigned status;
};

// Works on its own copy, so the table of refusals keeps its placeholders. Only top-level values
// equal to "UID" are replaced; an array such as [1, 2] comes back as it was.
Json WithUid(Json data, const std::string& uid) {
    for (auto& [key, value] : data.items()) {
        if (value == "UID") {
            value = uid;
        }
    }
    return data;
}

TEST_F(ServerTest, RefusedCallsSayWhyAndChangeNothing) {
    TestPlayer ann = SignUp(*_client, "Ann");
    TestPlayer bob = SignUp(*_client, "Bob");
    std::string admin = ServerProcess::Binary() + " admin --data " + _data.Path().string();
    // Puts the counter 7 below the largest signed 64-bit number, 9223372036854775807. A
    // contribution of 8 then overflows it by one although 8 is a valid value, while the cases that
    // send 1 would still fit and so must be refused for their own fault.
    ASSERT_EQ(std::system((admin + " set-total-seconds 9223372036854775800 >/dev/null").c_str()),
              0);
    // Taken after the sign-ups and the admin command, so that any later difference can only come
    // from the calls meant to be refused.
    Json before = Read("/");
    // The calls are made as Bob, whose uid replaces "UID". The value 1.0 is refused for being a
    // JSON float although it is whole, and 9223372036854775808 is one more than a signed 64-bit
    // number can hold. Naming another player gives 403 and an unknown function 404; the rest are
    // faults in the data and give 400.
    const std::vector<Refusal> refusals = {
        {"value missing", "contribute", {{"testUid", "UID"}}, 400},
        {"value a float", "contribute", {{"value", 1.0}, {"testUid", "UID"}}, 400},
        {"value a string", "contribute", {{"value", "5"}, {"testUid", "UID"}}, 400},
        {"value negative", "contribute", {{"value", -1}, {"testUid", "UID"}}, 400},
        {"value past 64 bits",
         "contribute",
         {{"value", 9223372036854775808u}, {"testUid", "UID"}},
         400},
        {"counter overflow", "contribute", {{"value", 8}, {"testUid", "UID"}}, 400},
        {"testUid missing", "contribute", {{"value", 1}}, 400},
        {"testUid a number", "updateBalance", {{"value", 1}, {"testUid", 7}}, 400},
        {"someone else", "contribute", {{"value", 1}, {"testUid", "someone-else"}}, 403},
        {"someone else's balance",
         "updateBalance",
         {{"value", 1}, {"testUid", "someone-else"}},
         403},
        {"negative balance", "updateBalance", {{"value", -5}, {"testUid", "UID"}}, 400},
        {"text missing", "addMessage", {{"push", true}}, 400},
        {"text not a string", "addMessage", {{"text", 5}, {"push", true}}, 400},
        {"text too long", "addMessage", {{"text", std::string(1001, 'x')}, {"push", true}}, 400},
        {"push missing", "addMessage", {{"text", "hi"}}, 400},
        {"unknown function", "dropTables", {{"value", 1}}, 404},
        {"data not an object", "contribute", Json::array({1, 2}), 400},
    };
    for (const Refusal& refusal : refusals) {
        HttpAnswer answer =
            _client->Call(refusal.function, WithUid(refusal.data, bob.uid), bob.sessionToken);
        EXPECT_EQ(answer.status, refusal.status) << refusal.what;
        // Only the presence of a message and a status is checked here, so their wording can change
        // without touching the table.
        EXPECT_TRUE(answer.body["error"]["message"].is_string()) << refusal.what;
        EXPECT_TRUE(answer.body["error"]["status"].is_string()) << refusal.what;
    }
    // One comparison of the whole database after the loop covers every case: a refused call that
    // wrote anything, even in part, shows here.
    EXPECT_EQ(Read("/"), before);
}

TEST_F(ServerTest, CallsWithoutAValidSessionAreUnauthenticated) {
    Json data = {{"value", 1}, {"testUid", "x"}};
    Json before = Read("/");
    // Both calls carry the same data and differ only in the token, and both must end in 401 before
    // anything is written.
    EXPECT_EQ(_client->Call("contribute", data, "").status, 401u);
    EXPECT_EQ(_client->Call("contribute", data, "forged-token").status, 401u);
    EXPECT_EQ(Read("/"), before);
}

TEST_F(ServerTest, MalformedBodiesAreRefused) {
    TestPlayer ann = SignUp(*_client, "Ann");
    // The JSON is well formed but holds 70 * 1024 = 71680 letters, so its 413 comes from the size
    // of the body. The other two bodies are small and get 400; all three share the status
    // INVALID_ARGUMENT.
    std::string huge = R"({"data":{"text":")" + std::string(70 * 1024, 'x') + R"(","push":true}})";
    for (const std::string& body :
         {std::string("not json"), std::string(R"({"nodata":1})"), huge}) {
        HttpAnswer answer = _client->PostText("/v1/functions/addMessage", body, ann.sessionToken);
        EXPECT_EQ(answer.status, body == huge ? 413u : 400u) << body.substr(0, 20);
        EXPECT_EQ(answer.body["error"]["status"], "INVALID_ARGUMENT");
    }
    EXPECT_TRUE(Read("/messages").is_null());
}

TEST_F(ServerTest, ConcurrentClientsContributionsAllCount) {
    constexpr int CLIENTS = 32;
    // Each client contributes 1, 2, ... 80, which adds up to 80 * 81 / 2 = 3240.
    constexpr int CALLS = 80;  // 3240 s each: within a new player's allowance
    std::vector<TestPlayer> players;
    for (int i = 0; i < CLIENTS; ++i) {
        players.push_back(SignUp(*_client, fmt::format("c{}", i)));
    }
    // Shared by all the threads, hence atomic; it is compared only after they have been joined.
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < CLIENTS; ++i) {
        // The index is captured by value because the loop variable moves on while the thread runs.
        // The players are shared by reference, which holds because the vector no longer grows once
        // threads exist.
        threads.emplace_back([&, i] {
            HttpClient client(_server->Port());
            for (int call = 1; call <= CALLS; ++call) {
                if (client
                        .Call("contribute", {{"value", call}, {"testUid", players[i].uid}},
                              players[i].sessionToken)
                        .status != 200) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        // Joining comes before the reads below: totals read earlier could miss calls still under
        // way, and the threads use this function's local variables.
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    // An update lost between two clients would leave the sum short: 32 clients of 3240 each make
    // 103680, from 32 * 80 = 2560 separate contributions.
    EXPECT_EQ(Read("/totalSeconds"), CLIENTS * CALLS * (CALLS + 1) / 2);
    EXPECT_EQ(Read("/contributions").size(), static_cast<std::size_t>(CLIENTS * CALLS));
    EXPECT_EQ(Read("/users/" + players[5].uid + "/contribution"), CALLS * (CALLS + 1) / 2);
}

// The calls of many connections are committed together and answered together: each answer must
// still go to the connection that asked, which a balance set to a value of its own shows.
TEST_F(ServerTest, EachConnectionGetsItsOwnAnswerFromASharedCommit) {
    constexpr int CLIENTS = 32;
    constexpr int CALLS = 40;
    std::vector<TestPlayer> players;
    for (int i = 0; i < CLIENTS; ++i) {
        players.push_back(SignUp(*_client, fmt::format("own{}", i)));
    }
    // One slot for each thread, sized before they start, so no two threads write the same string
    // and no lock is needed. A slot keeps the first wrong answer, which also ends that thread's
    // calls.
    std::vector<std::string> wrong(CLIENTS);
    std::vector<std::thread> threads;
    for (int i = 0; i < CLIENTS; ++i) {
        threads.emplace_back([&, i] {
            HttpClient client(_server->Port());
            for (int call = 1; call <= CALLS && wrong[i].empty(); ++call) {
                // With 40 calls the ranges of two connections never meet: connection 3 sends 301
                // to 340 and connection 4 sends 401 to 440. An answer meant for another connection
                // therefore cannot match.
                int balance = i * 100 + call;
                HttpAnswer answer =
                    client.Call("updateBalance", {{"value", balance}, {"testUid", players[i].uid}},
                                players[i].sessionToken);
                if (answer.status != 200 || answer.body != Json{{"result", balance}}) {
                    wrong[i] =
                        fmt::format("{} {} for {}", answer.status, answer.body.dump(), balance);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < CLIENTS; ++i) {
        EXPECT_EQ(wrong[i], "") << "connection " << i;
        // A client waits for each answer before its next call, so the last value sent is the one
        // that stays: 340 for connection 3.
        EXPECT_EQ(Read("/users/" + players[i].uid + "/balance"), i * 100 + CALLS);
    }
}

TEST_F(ServerTest, WatcherSeesAnotherClientsChange) {
    EventStream watch(_server->Port(), "/v1/db/totalSeconds");
    // Waiting for the opening value first proves the stream is established, so the 42 below
    // arrives as a change and not as the starting state.
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 0);
    TestPlayer ann = SignUp(*_client, "Ann");
    _client->Call("contribute", {{"value", 42}, {"testUid", ann.uid}}, ann.sessionToken);
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 42);
    _client->Call("contribute", {{"value", 8}, {"testUid", ann.uid}}, ann.sessionToken);
    // The watcher is sent the new total and not the amount added: 42 + 8 = 50.
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), 50);
}

TEST_F(ServerTest, LogHasOneLinePerRequestAndNoToken) {
    TestPlayer ann = SignUp(*_client, "Ann");
    _client->Call("updateBalance", {{"value", 1}, {"testUid", ann.uid}}, ann.sessionToken);
    // The server is stopped before its output is read, so the log is searched after the process
    // has finished with it.
    EXPECT_EQ(_server->Stop(), 0);  // SIGTERM ends it cleanly
    std::string log = _server->Output();
    EXPECT_NE(log.find("POST /v1/functions/updateBalance 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("POST /v1/auth/signInWithIdToken 200 "), std::string::npos) << log;
    // The token went out with the updateBalance call, so a log that printed request headers would
    // contain it.
    EXPECT_EQ(log.find(ann.sessionToken), std::string::npos) << log;
}

TEST_F(ServerTest, AdminCommandsSetTheOperatorsContent) {
    EventStream watch(_server->Port(), "/v1/db/version");
    // Compared with a plain read because the version of a new database is not fixed here. Taking
    // this event first also leaves the next one to be the admin command's change.
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), Read("/version"));
    std::string admin = ServerProcess::Binary() + " admin --data " + _data.Path().string();
    ASSERT_EQ(std::system((admin + " set-version 250101003 >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(
                  (admin + " set-news --show true --caption Body --text Title >/dev/null").c_str()),
              0);
    ASSERT_EQ(std::system((admin + " set-total-seconds 9000000000 >/dev/null").c_str()), 0);
    // These two commands must fail, and the reads below must still find the total and the news set
    // before them.
    EXPECT_NE(std::system((admin + " set-total-seconds -1 2>/dev/null").c_str()), 0);
    EXPECT_NE(
        std::system((admin + " set-news --show maybe --caption a --text b 2>/dev/null").c_str()),
        0);

    // The version is kept as a string although it was given as digits.
    EXPECT_EQ(Read("/version"), "250101003");
    EXPECT_EQ(watch.NextValue(std::chrono::seconds(10)), "250101003");  // made by another process
    EXPECT_EQ(Read("/news"),
              (Json{{"shouldDisplay", true}, {"caption", "Body"}, {"text", "Title"}}));
    // The number is larger than 32 bits can hold, so the counter must stay 64 bits wide from the
    // command line to the answer.
    EXPECT_EQ(Read("/totalSeconds"), 9000000000);
}

}  // namespace
}  // namespace frogjump::server::testing
