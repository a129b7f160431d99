/*
 * Checks how the API answers when things go wrong or too fast. The first test calls Api in-process
 * over a storage that throws, and the others send HTTP requests to a real server process with
 * small limits. Those tests drain a token bucket, read the wait the server asks for, then move the
 * server's test clock by that many seconds instead of sleeping. The bucket is thus full again for
 * the next case, which is what lets one server serve a whole table.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "server/Api.h"
#include "server/Server.h"
#include "server/storage/SqlConnection.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server {
namespace {

namespace http = boost::beast::http;

// A storage whose reads fail with what the test chooses.
class FailingStorage : public Storage {
  public:
    explicit FailingStorage(std::function<void()> fail) : _fail(std::move(fail)) {}

    // The reader callback is not run: control leaves through whatever _fail throws, so the handler
    // sees the storage break under it.
    void Read(const std::function<void(TreeReader&)>&) override { _fail(); }
    void Write(WriteFunction, WriteDone) override { _fail(); }
    void SetDelivery(Delivery) override {}
    void Subscribe(ChangeListener) override {}
    std::optional<std::uint64_t> Generation(ChangeSet) override { return std::nullopt; }
    void Close() override {}

  private:
    std::function<void()> _fail;
};

struct Failure {
    const char* what;
    std::function<void()> fail;
    unsigned status;
};

TEST(ApiTest, AnythingAHandlerThrowsEndsTheRequestWithAnErrorAnswer) {
    // The 42 is an int with no std::exception base, so a handler that catches only standard
    // exceptions would let it through.
    const std::vector<Failure> failures = {
        {"storage error", [] { throw StorageError("disk on fire"); }, 503},
        {"standard exception", [] { throw std::logic_error("a bug"); }, 500},
        {"anything else", [] { throw 42; }, 500},
    };
    for (const Failure& failure : failures) {
        FailingStorage storage(failure.fail);
        Sessions sessions(storage);
        IdTokenVerifier verifier({});
        ServerClock clock;
        Api api(storage, sessions, verifier, nullptr, clock, false, ServerLimits{});
        // Beast writes the HTTP version as a number, and 11 means HTTP/1.1.
        HttpRequest request(http::verb::get, "/v1/db/version", 11);
        // Replies are gathered in a list so that a request left unanswered and one answered twice
        // both fail the size check.
        std::vector<ApiReply> replies;
        EXPECT_NO_THROW(api.Handle(request, "127.0.0.1", [&](ApiReply reply) {
            replies.push_back(std::move(reply));
        })) << failure.what;
        ASSERT_EQ(replies.size(), 1u) << failure.what;
        EXPECT_EQ(replies[0].status, failure.status) << failure.what;
        EXPECT_TRUE(replies[0].body["error"]["message"].is_string()) << failure.what;
    }
}

using protocol::Json;
using testing::HttpAnswer;
using testing::HttpClient;
using testing::ServerProcess;
using testing::TestPlayer;

// A server whose clock the test moves on, with the limits under test set low.
class ApiLimitsTest : public ::testing::Test {
  protected:
    // Starts the server first, because the client needs the port it got. The test clock is added
    // here for every test, since Wait depends on it.
    void Start(std::vector<std::string> limits) {
        limits.push_back("--test-clock");
        _server = std::make_unique<ServerProcess>(_data.Path(), limits);
        _client = std::make_unique<HttpClient>(_server->Port());
    }
    // A failed ASSERT in this helper ends the helper and not the test that called it, though the
    // test is still marked as failed.
    void Wait(std::int64_t seconds) {
        ASSERT_EQ(_client->Post("/v1/test/clock", {{"seconds", seconds}}).status, 200u);
    }
    // Serves as the probe in these tests: it costs one token, and the value 0 keeps the request
    // the same each time.
    HttpAnswer UpdateBalance(const TestPlayer& player) {
        return _client->Call("updateBalance", {{"value", 0}, {"testUid", player.uid}},
                             player.sessionToken);
    }
    // The bucket holds one token and gains one a second: after a request, the next waits as
    // many seconds as the request cost.
    void ExpectCost(const HttpAnswer& next, std::int64_t cost, const std::string& what) {
        EXPECT_EQ(next.status, 429u) << what;
        EXPECT_EQ(next.body["error"]["status"], "RESOURCE_EXHAUSTED") << what;
        EXPECT_EQ(next.retryAfter, std::to_string(cost)) << what << ": " << next.body;
        Wait(cost);
    }
    static std::string Message(const HttpAnswer& answer) {
        return answer.body["error"]["message"].get<std::string>();
    }

    // Members are destroyed in reverse order, so the client goes first, then the server, and the
    // data directory last, when no server uses it.
    testing::TempDir _data;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<HttpClient> _client;
};

TEST_F(ApiLimitsTest, APlayerPastTheBurstWaitsAndOtherPlayersGoOn) {
    // Sixty calls a minute is one token a second, hence the wait of 1 once both tokens of the
    // burst are spent. Signing up must not draw on them.
    Start({"--player-call-burst", "2", "--player-calls-per-minute", "60"});
    TestPlayer ann = testing::SignUp(*_client, "Ann");
    TestPlayer bob = testing::SignUp(*_client, "Bob");
    EXPECT_EQ(UpdateBalance(ann).status, 200u);
    EXPECT_EQ(UpdateBalance(ann).status, 200u);
    HttpAnswer refused = UpdateBalance(ann);
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(refused.retryAfter, "1");
    EXPECT_EQ(Message(refused), "too many calls from this player; try again in 1 s");
    EXPECT_EQ(UpdateBalance(bob).status, 200u) << "from the same address";
    Wait(1);
    EXPECT_EQ(UpdateBalance(ann).status, 200u);
}

TEST_F(ApiLimitsTest, CallsFromOneAddressShareItsBucketAndReadsHaveTheirOwn) {
    Start({"--call-burst", "3", "--calls-per-minute", "60"});
    TestPlayer ann = testing::SignUp(*_client, "Ann");
    TestPlayer bob = testing::SignUp(*_client, "Bob");
    EXPECT_EQ(UpdateBalance(ann).status, 200u);
    EXPECT_EQ(UpdateBalance(bob).status, 200u);
    EXPECT_EQ(UpdateBalance(ann).status, 200u);
    // This is only Bob's second call, but the fourth from the address, and the burst of 3 went to
    // Ann, Bob and Ann.
    HttpAnswer refused = UpdateBalance(bob);
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(Message(refused), "too many calls from this address; try again in 1 s");
    EXPECT_EQ(_client->Get("/v1/db/users/" + ann.uid).status, 200u);
    Wait(1);
    EXPECT_EQ(UpdateBalance(bob).status, 200u);
}

// The disk a player may fill does not grow with the length of their messages.
TEST_F(ApiLimitsTest, ALongMessageCostsOneCallPer64BytesMore) {
    Start({"--player-call-burst", "1", "--player-calls-per-minute", "60"});
    TestPlayer ann = testing::SignUp(*_client, "Ann");
    struct Case {
        const char* what;
        std::string text;
        std::int64_t cost;
    };
    std::string chinese;
    for (int i = 0; i < 1000; ++i) {
        chinese += "好";
    }
    // The cost is 1 plus the whole multiples of 64 in the byte length: 63 bytes give 1 + 0, 64
    // give 1 + 1, 1000 give 1 + 15, and 3000 give 1 + 46. Each of the Chinese characters takes
    // three bytes in UTF-8.
    const std::vector<Case> cases = {
        {"short", "hi", 1},
        {"63 bytes", std::string(63, 'x'), 1},
        {"64 bytes", std::string(64, 'x'), 2},
        {"1,000 ASCII characters", std::string(1000, 'x'), 16},
        {"1,000 Chinese characters, 3,000 bytes", chinese, 47},
    };
    for (const Case& message : cases) {
        HttpAnswer sent =
            _client->Call("addMessage", {{"text", message.text}, {"push", true}}, ann.sessionToken);
        ASSERT_EQ(sent.status, 200u) << message.what << ": " << sent.body;
        ExpectCost(UpdateBalance(ann), message.cost, message.what);
    }
    // The length limit counts characters and not bytes: 1000 characters of 3,000 bytes passed
    // above, while 1001 of one byte each are refused.
    HttpAnswer tooLong = _client->Call(
        "addMessage", {{"text", std::string(1001, 'x')}, {"push", true}}, ann.sessionToken);
    EXPECT_EQ(tooLong.status, 400u);
    EXPECT_EQ(Message(tooLong), "\"text\" is longer than 1000 characters");
    // The server is stopped before its output is searched. The log puts the reason in quotes, so
    // the quotes inside it appear with a backslash.
    EXPECT_EQ(_server->Stop(), 0);
    EXPECT_NE(_server->Output().find("reason=\"\\\"text\\\" is longer than 1000 characters\""),
              std::string::npos)
        << "the refusal is logged";
}

// A read of many rows costs its address as many reads as its rows take storage time, also when
// it is refused as too large after they were loaded.
TEST_F(ApiLimitsTest, AReadCostsOneMorePerFiftyRows) {
    constexpr int PLAYERS = 10001;
    constexpr int CONTRIBUTIONS = 1000;
    {
        // Fills the database directly and closes it before the server opens the same directory.
        // Writing this many rows through the API would run into the limits under test.
        auto storage = OpenStorage(_data.Path(), std::nullopt);
        WriteAndWait(*storage, [](TreeWriter& writer) {
            for (int i = 0; i < PLAYERS; ++i) {
                writer.PutPlayer({fmt::format("player{:05d}", i), "Frog", "", i, 0});
            }
            for (int i = 0; i < CONTRIBUTIONS; ++i) {
                writer.AddContribution("player00001", 1, i);
            }
            return Json();
        });
        storage->Close();
    }
    Start({"--read-burst", "1", "--reads-per-minute", "60"});
    struct Case {
        std::string target;
        unsigned status;
        std::int64_t cost;
    };
    // The cost is 1 plus the whole fifties among the rows: 50 rows give 2, 1000 give 21, and 10001
    // give 1 + 200 = 201. A single row or value stays at 1.
    const std::vector<Case> cases = {
        {"/v1/db/users/player00001", 200, 1},
        {"/v1/db/totalSeconds", 200, 1},
        {"/v1/db/users?orderBy=balance&limitToLast=50", 200, 2},
        {"/v1/db/users?orderBy=contribution&limitToFirst=1000", 200, 21},
        {"/v1/db/contributions", 200, 21},
        {"/v1/db/users", 429, 201},  // refused as too large, but read
    };
    for (const Case& read : cases) {
        HttpAnswer answer = _client->Get(read.target);
        ASSERT_EQ(answer.status, read.status) << read.target << ": " << answer.body;
        // The version read is the probe here. It is refused each time, and its retry time shows
        // what the read before it cost.
        HttpAnswer next = _client->Get("/v1/db/version");
        ExpectCost(next, read.cost, read.target);
        EXPECT_TRUE(Message(next).starts_with("too many reads from this address;"))
            << Message(next);
    }
    EXPECT_EQ(_client->Get("/v1/health").status, 200u) << "health checks are never limited";
}

}  // namespace
}  // namespace frogjump::server
