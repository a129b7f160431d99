/*
 * Checks over HTTP that a contribute call repeated with the same Idempotency-Key is answered from
 * the stored first answer instead of being carried out again. Tests compare the `result` of each
 * answer, a running total over the players, with what /v1/db holds, so a call that counted twice
 * shows up as a wrong sum. The three fixtures differ in the server they need: a plain one, one
 * started with the limits a test picks, and one whose clock moves by hours while the player signs
 * in anew. The last test works on IdempotencyKeys itself, without a server.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "protocol/CallError.h"
#include "server/IdempotencyKeys.h"
#include "tests/server/ServerFixture.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

// Ann is signed up before each test, after the base set-up, because signing up already calls the
// server through `_client`.
class IdempotencyTest : public ServerFixture {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        _ann = SignUp(*_client, "Ann");
    }

    // Calls as Ann and hands back the answer whatever its status, so a test can expect a refusal
    // as well as a result. An empty `key` stands for a call without one.
    HttpAnswer Contribute(std::int64_t value, const std::string& key) {
        return _client->Call("contribute", {{"value", value}, {"testUid", _ann.uid}},
                             _ann.sessionToken, key);
    }

    // The status is not looked at: an error answer shows up as a body that differs from the
    // expected value.
    Json Read(const std::string& path) { return _client->Get("/v1/db" + path).body; }
    // Runs the server binary's admin command on the data directory the tests' server uses. The
    // shell splits the line into words, so `command` can hold a subcommand and its argument, as in
    // "set-total-seconds 0". A non-zero exit status is a fatal failure.
    void Admin(const std::string& command) {
        std::string line = fmt::format("{} admin --data {} {} >/dev/null", ServerProcess::Binary(),
                                       _data.Path().string(), command);
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }

    TestPlayer _ann;
};

// A second write would show in three places, and each is read: the total would be 100, the list
// would hold two contributions, and Ann's own sum would be 100.
TEST_F(IdempotencyTest, ARepeatedKeyAnswersTheFirstAnswerAndWritesNothing) {
    ASSERT_EQ(Contribute(50, "key-1").body, (Json{{"result", 50}}));
    HttpAnswer repeat = Contribute(50, "key-1");
    EXPECT_EQ(repeat.status, 200u);
    EXPECT_EQ(repeat.body, (Json{{"result", 50}}));
    EXPECT_EQ(Read("/totalSeconds"), 50);
    EXPECT_EQ(Read("/contributions").size(), 1u);
    EXPECT_EQ(Read("/users/" + _ann.uid + "/contribution"), 50);
}

// Bob's 7 on top of Ann's 5 gives 12, so his call was carried out although Ann had used the same
// key. The two equal calls without a key then both count: 12 + 1 + 1 = 14.
TEST_F(IdempotencyTest, KeysAreThePlayersOwnAndCallsWithoutAKeyAllCount) {
    TestPlayer bob = SignUp(*_client, "Bob");
    Contribute(5, "same-key");
    EXPECT_EQ(
        _client
            ->Call("contribute", {{"value", 7}, {"testUid", bob.uid}}, bob.sessionToken, "same-key")
            .body,
        (Json{{"result", 12}}));
    Contribute(1, "");
    Contribute(1, "");
    EXPECT_EQ(Read("/totalSeconds"), 14);
}

// A key is bound to the request it first came with. The first case changes the value alone, the
// second the function alone, and neither gets the stored answer or is carried out: the total stays
// at 50.
TEST_F(IdempotencyTest, TheSameKeyForAnotherRequestIsRefusedWith422) {
    Contribute(50, "key-1");
    for (const auto& [function, data] : std::vector<std::pair<std::string, Json>>{
             {"contribute", {{"value", 51}, {"testUid", _ann.uid}}},
             {"updateBalance", {{"value", 50}, {"testUid", _ann.uid}}}}) {
        HttpAnswer answer = _client->Call(function, data, _ann.sessionToken, "key-1");
        EXPECT_EQ(answer.status, 422u) << function;
        EXPECT_EQ(answer.body["error"]["status"], "FAILED_PRECONDITION") << function;
    }
    EXPECT_EQ(Read("/totalSeconds"), 50);
}

// With the total at the largest 64-bit value, adding 40 would overflow, so the call is refused.
// Once the total is back at 0 the same key gives 40; had the refusal been stored, the 400 would
// come back.
TEST_F(IdempotencyTest, ARefusedCallIsNotStoredSoItsKeyMayBeTriedAgain) {
    Admin(fmt::format("set-total-seconds {}", std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(Contribute(40, "key-1").status, 400u);
    Admin("set-total-seconds 0");
    EXPECT_EQ(Contribute(40, "key-1").body, (Json{{"result", 40}}));
}

// One key is 256 characters long, the other short but with a tab in it, so length and characters
// are tried apart. The total read at the end shows that neither contribution of 1 was counted.
TEST_F(IdempotencyTest, MalformedKeysAreRefused) {
    for (const std::string& key : {std::string(256, 'k'), std::string("tab\there")}) {
        HttpAnswer answer = Contribute(1, key);
        EXPECT_EQ(answer.status, 400u);
        EXPECT_EQ(answer.body["error"]["status"], "INVALID_ARGUMENT");
    }
    EXPECT_EQ(Read("/totalSeconds"), 0) << "as the fresh tree started";
}

// Repeats that arrive together are told to wait (409) while the first is written, and then get
// its answer: however many come at once, the call counts once.
TEST_F(IdempotencyTest, RepeatsArrivingTogetherCountOnce) {
    // The threads count `waiting` down once their client exists and spin until it is 0, so none
    // sends before all 8 are ready and the calls overlap as far as possible.
    constexpr int CLIENTS = 8;
    std::atomic<int> waiting = CLIENTS;
    // Sized before the threads start: each thread writes just its own element, and the elements
    // are read after the joins, so no lock is needed.
    std::vector<Json> answers(CLIENTS);
    std::vector<std::thread> threads;
    for (int i = 0; i < CLIENTS; ++i) {
        threads.emplace_back([&, i] {
            HttpClient client(_server->Port());
            --waiting;
            while (waiting > 0) {
                std::this_thread::yield();
            }
            // A 409 means the first call is still being written, so the same call is sent again at
            // once. Another status ends the loop, and its body is judged after the joins.
            for (;;) {
                HttpAnswer answer = client.Call("contribute", {{"value", 5}, {"testUid", _ann.uid}},
                                                _ann.sessionToken, "key-1");
                if (answer.status != 409u) {
                    answers[i] = answer.body;
                    return;
                }
                EXPECT_EQ(answer.body["error"]["status"], "ABORTED");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const Json& answer : answers) {
        // If each call had counted, the results would climb from 5 to 40; the stored answer gives
        // 5 to all of them.
        EXPECT_EQ(answer, (Json{{"result", 5}}));
    }
    EXPECT_EQ(Read("/totalSeconds"), 5);
    EXPECT_EQ(Read("/contributions").size(), 1u);
}

// A server whose clock the test moves on, with a player's limits set low.
class IdempotencyLimitsTest : public ::testing::Test {
  protected:
    // Takes the place of SetUp because each test brings its own limits. It has to be the first
    // call of a test: `_server` and `_client` are null until then.
    void Start(std::vector<std::string> limits) {
        limits.push_back("--test-clock");
        _server = std::make_unique<ServerProcess>(_data.Path(), limits);
        _client = std::make_unique<HttpClient>(_server->Port());
        _ann = SignUp(*_client, "Ann");
    }
    HttpAnswer Contribute(std::int64_t value, const std::string& key) {
        return _client->Call("contribute", {{"value", value}, {"testUid", _ann.uid}},
                             _ann.sessionToken, key);
    }

    // Declared first, so destroyed last: the client and the server go before the directory the
    // server works in.
    TempDir _data;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<HttpClient> _client;
    TestPlayer _ann;
};

// Past the bound a new key is refused before anything is written, never forgotten: a key is
// kept for its whole two days, so a repeat of it is never carried out twice.
TEST_F(IdempotencyLimitsTest, NewKeysPastThePlayersBoundAreRefusedAndRepeatsStillAnswered) {
    // Two new keys use up the burst, so the third is refused with a wait of 60 s, the time one key
    // takes to come back at one a minute.
    Start({"--player-key-burst", "2", "--player-keys-per-minute", "1"});
    EXPECT_EQ(Contribute(1, "key-1").body, (Json{{"result", 1}}));
    EXPECT_EQ(Contribute(2, "key-2").body, (Json{{"result", 3}}));
    HttpAnswer refused = Contribute(4, "key-3");
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(refused.retryAfter, "60");
    EXPECT_EQ(refused.body["error"]["message"],
              "too many new Idempotency-Keys from this player; try again in 60 s");
    EXPECT_EQ(Contribute(1, "key-1").body, (Json{{"result", 1}})) << "the first answer";
    EXPECT_EQ(Contribute(8, "").status, 200u) << "a call without a key stores none";
    // A minute later key-3 is let in. The sum shows what counted: 1 + 2 + 8 + 4 = 15, with the 4
    // in it once although it was sent twice.
    ASSERT_EQ(_client->Post("/v1/test/clock", {{"seconds", 60}}).status, 200u);
    EXPECT_EQ(Contribute(4, "key-3").body, (Json{{"result", 15}}));
    EXPECT_EQ(_client->Get("/v1/db/totalSeconds").body, 15);
}

// A client that lost the answer of its last call learns it even when it may call no more.
TEST_F(IdempotencyLimitsTest, ARepeatOfAStoredKeyIsAnsweredPastThePlayersCallLimit) {
    // The first call uses up the burst of one. Its repeat is still answered, while a new key and a
    // call without a key both get 429, so the total stays at 5.
    Start({"--player-call-burst", "1", "--player-calls-per-minute", "1"});
    EXPECT_EQ(Contribute(5, "key-1").body, (Json{{"result", 5}}));
    EXPECT_EQ(Contribute(5, "key-1").body, (Json{{"result", 5}}));
    EXPECT_EQ(Contribute(5, "key-2").status, 429u);
    EXPECT_EQ(Contribute(5, "").status, 429u);
    EXPECT_EQ(_client->Get("/v1/db/totalSeconds").body, 5);
}

// A server whose clock the test moves on, and a player who signs in again whenever the days
// that pass have ended the session, as the game does.
class StoredAnswerAgeTest : public ::testing::Test {
  protected:
    // The account is made once and its refresh token kept, as each later sign-in starts from it. A
    // fatal failure inside SignIn ends just that function; ASSERT_NO_FATAL_FAILURE makes it end
    // the caller too.
    void SetUp() override {
        HttpAnswer account =
            _client.Post("/v1/idp/accounts",
                         {{"displayName", "Ann"}, {"photoUrl", "https://avatars.example.com/Ann"}});
        _refreshToken = account.body.at("refreshToken");
        ASSERT_NO_FATAL_FAILURE(SignIn());
    }
    // Trades the refresh token for an id token and that for a session, then replaces the uid and
    // session token that Contribute sends.
    void SignIn() {
        HttpAnswer token = _client.Post(
            "/v1/idp/token", {{"refreshToken", _refreshToken}, {"audience", "frogjump-local"}});
        HttpAnswer signIn =
            _client.Post("/v1/auth/signInWithIdToken", {{"idToken", token.body.at("idToken")}});
        ASSERT_EQ(signIn.status, 200u) << signIn.body;
        _uid = signIn.body.at("uid");
        _sessionToken = signIn.body.at("sessionToken");
    }
    // Signs in straight after moving the clock, so the next Contribute carries a session begun at
    // the new time.
    void PassHours(std::int64_t hours) {
        ASSERT_EQ(_client.Post("/v1/test/clock", {{"seconds", hours * 60 * 60}}).status, 200u);
        ASSERT_NO_FATAL_FAILURE(SignIn());
    }
    HttpAnswer Contribute(std::int64_t value, const std::string& key) {
        return _client.Call("contribute", {{"value", value}, {"testUid", _uid}}, _sessionToken,
                            key);
    }

    // The order of these members matters: the server is started on the path of `_data`, and the
    // client needs the port of the running server.
    TempDir _data;
    ServerProcess _server{_data.Path(), {"--test-clock"}};
    HttpClient _client{_server.Port()};
    Json _refreshToken;
    std::string _uid;
    std::string _sessionToken;
};

// A client may retry a call long after its first try (a device that slept over a weekend):
// the answer is kept for two days, and each new answer clears out those older than that.
TEST_F(StoredAnswerAgeTest, AnswersAreKeptTwoDaysThenForgotten) {
    ASSERT_EQ(Contribute(5, "first").body, (Json{{"result", 5}}));
    ASSERT_NO_FATAL_FAILURE(PassHours(47));
    // A new answer is stored before the repeat is tried, because storing one is what clears out
    // old ones. At 47 hours "first" survives that and still gives 5, where a call carried out anew
    // would give 11.
    ASSERT_EQ(Contribute(1, "47-hours-later").body, (Json{{"result", 6}}));
    EXPECT_EQ(Contribute(5, "first").body, (Json{{"result", 5}})) << "the stored answer";

    ASSERT_NO_FATAL_FAILURE(PassHours(2));
    // Now 49 hours after "first", this new answer clears it out. The total is 7, so the same call
    // carried out anew gives 7 + 5 = 12.
    ASSERT_EQ(Contribute(1, "49-hours-later").body, (Json{{"result", 7}}));
    EXPECT_EQ(Contribute(5, "first").body, (Json{{"result", 12}})) << "forgotten: a call anew";
}

// Begin marks a player's key as being written, and a second Begin for the same pair throws until
// End takes the mark away. Bob's Begin with the same key text passes, since the mark belongs to
// player and key together.
TEST(IdempotencyKeysTest, ARepeatWhileTheFirstIsBeingWrittenIsAborted) {
    IdempotencyKeys keys;
    keys.Begin("ann", "key-1");
    keys.Begin("bob", "key-1");
    // Caught by hand rather than with EXPECT_THROW, because the status inside the error is checked
    // too.
    try {
        keys.Begin("ann", "key-1");
        FAIL() << "the repeat was let through";
    } catch (const protocol::CallError& error) {
        EXPECT_EQ(error.status, protocol::Status::Aborted);
        EXPECT_EQ(protocol::HttpCode(error.status), 409u);
    }
    keys.End("ann", "key-1");
    EXPECT_NO_THROW(keys.Begin("ann", "key-1"));
}

}  // namespace
}  // namespace frogjump::server::testing
