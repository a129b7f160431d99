#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "protocol/Paths.h"
#include "server/Server.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/RawHttp.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/SilentWatcher.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

namespace asio = boost::asio;
using protocol::Json;
using std::chrono::seconds;

class WatchTest : public ::testing::Test {
  protected:
    void Start(const std::vector<std::string>& arguments = {}) {
        _server = std::make_unique<ServerProcess>(_data.Path(), arguments);
        _client = std::make_unique<HttpClient>(_server->Port());
    }

    std::unique_ptr<EventStream> Watch(const std::string& target) {
        return std::make_unique<EventStream>(_server->Port(), target);
    }

    RawAnswer TryWatch(const std::string& target) {
        return SendRaw(_server->Port(), "GET " + target +
                                            " HTTP/1.1\r\nHost: x\r\n"
                                            "Accept: text/event-stream\r\n\r\n");
    }

    TempDir _data;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<HttpClient> _client;
};

TEST_F(WatchTest, PathsThatDecodeAlikeButDifferDoNotShareATopic) {
    Start();
    TestPlayer ann = SignUp(*_client, "Ann");
    _client->Call("updateBalance", {{"value", 5}, {"testUid", ann.uid}}, ann.sessionToken);
    auto slashed = Watch("/v1/db/users%2F" + ann.uid);
    auto queried = Watch("/v1/db/users%3Fbalance%26last50");
    EXPECT_EQ(slashed->NextValue(seconds(10)), Json());
    EXPECT_EQ(queried->NextValue(seconds(10)), Json());

    auto record = Watch("/v1/db/users/" + ann.uid + "/balance");
    auto ranking = Watch("/v1/db/users?orderBy=balance&limitToLast=50");
    EXPECT_EQ(record->NextValue(seconds(10)), 5);
    auto first = ranking->NextValue(seconds(10));
    ASSERT_TRUE(first && first->is_array());
    EXPECT_EQ(first->size(), 1u);
    _client->Call("updateBalance", {{"value", 6}, {"testUid", ann.uid}}, ann.sessionToken);
    EXPECT_EQ(record->NextValue(seconds(10)), 6);
    auto second = ranking->NextValue(seconds(10));
    ASSERT_TRUE(second && second->is_array() && second->size() == 1u);
    EXPECT_EQ((*second)[0]["value"]["balance"], 6);
}

// Reads values until `wanted` comes; how many came, or nullopt when it did not.
std::optional<int> ValuesUntil(EventStream& stream, const Json& wanted) {
    for (int count = 1;; ++count) {
        std::optional<Json> value = stream.NextValue(seconds(10));
        if (!value) {
            return std::nullopt;
        }
        if (*value == wanted) {
            return count;
        }
    }
}

// With a long event interval, a burst of changes reaches a watcher as a few events, one per
// interval at most, and the last of them holds the final value.
TEST_F(WatchTest, BurstOfChangesArrivesAsFewEventsEndingWithTheFinalValue) {
    constexpr int INTERVAL_MS = 1000;
    constexpr int CALLS = 20;
    Start({"--watch-event-interval-ms", std::to_string(INTERVAL_MS)});
    TestPlayer ann = SignUp(*_client, "Ann");
    auto watch = Watch("/v1/db/totalSeconds");
    auto before = watch->NextValue(seconds(10));
    ASSERT_TRUE(before && before->is_number_integer());

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < CALLS; ++i) {
        ASSERT_EQ(
            _client->Call("contribute", {{"value", 1}, {"testUid", ann.uid}}, ann.sessionToken)
                .status,
            200u);
    }
    std::optional<int> events = ValuesUntil(*watch, before->get<std::int64_t>() + CALLS);
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(events) << "the final value did not arrive";
    // The reads are an interval apart and all fall between the first call and the final value.
    EXPECT_LE(*events, 1 + elapsed / std::chrono::milliseconds(INTERVAL_MS));
    EXPECT_LT(*events, CALLS);
}

// More watchers of one topic than the hub writes to in one step: each of them, first or last
// in line, ends with the final value.
TEST_F(WatchTest, EveryWatcherOfACrowdedTopicGetsTheFinalValue) {
    constexpr int WATCHERS = 600;
    Start({"--watch-event-interval-ms", "50"});
    TestPlayer ann = SignUp(*_client, "Ann");
    std::vector<std::unique_ptr<EventStream>> watches;
    for (int i = 0; i < WATCHERS; ++i) {
        watches.push_back(Watch("/v1/db/totalSeconds"));
        ASSERT_TRUE(watches.back()->NextValue(seconds(10))) << i;
    }
    Json final;
    for (int i = 0; i < 5; ++i) {
        final = _client->Call("contribute", {{"value", 1}, {"testUid", ann.uid}}, ann.sessionToken)
                    .body["result"];
    }
    for (int i = 0; i < WATCHERS; ++i) {
        ASSERT_TRUE(ValuesUntil(*watches[i], final)) << "watcher " << i;
    }
}

struct LimitCase {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> admitted;  // held open, in this order
    std::string refused;
    unsigned status;
};

TEST_F(WatchTest, WatchesPastALimitAreRefusedUntilOneCloses) {
    const std::vector<LimitCase> cases = {
        {"watchers per client",
         {"--max-watchers-per-client", "2"},
         {"/v1/db/totalSeconds", "/v1/db/totalSeconds"},
         "/v1/db/version",
         429},
        {"topics per client",
         {"--max-watch-topics-per-client", "2"},
         {"/v1/db/users/a", "/v1/db/users/b", "/v1/db/users/b"},
         "/v1/db/messages",
         429},
        {"topics in total",
         {"--max-watch-topics", "2"},
         {"/v1/db/users/a", "/v1/db/users/b", "/v1/db/users/a"},
         "/v1/db/users?orderBy=balance&limitToLast=3",
         503},
        {"watchers in total",
         {"--max-watchers", "2"},
         {"/v1/db/version", "/v1/db/version"},
         "/v1/db/version",
         503},
        {"watchers of other topics than the well-known ones: a quarter is kept",
         {"--max-watchers", "4"},
         {"/v1/db/users/a", "/v1/db/users/a", "/v1/db/messages"},
         "/v1/db/users/a",
         503},
    };
    for (const LimitCase& row : cases) {
        Start(row.arguments);
        std::vector<std::unique_ptr<EventStream>> open;
        for (const std::string& target : row.admitted) {
            open.push_back(Watch(target));
            EXPECT_TRUE(open.back()->NextValue(seconds(10))) << row.what << " " << target;
        }
        RawAnswer refusal = TryWatch(row.refused);
        EXPECT_EQ(refusal.status, row.status) << row.what;
        EXPECT_FALSE(refusal.fields["Retry-After"].empty()) << row.what;
        EXPECT_TRUE(protocol::ParseJson(refusal.body)) << row.what << refusal.body;
        EXPECT_EQ(_client->Get("/v1/health").status, 200u) << row.what;

        // Closing every watch gives the room back; the server notices a moment later.
        open.clear();
        std::unique_ptr<EventStream> again;
        for (int attempt = 0; attempt < 200 && !again; ++attempt) {
            try {
                again = Watch(row.refused);
            } catch (const std::runtime_error&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        EXPECT_TRUE(again) << row.what;
    }
}

TEST_F(WatchTest, CollectionThatOutgrowsAWatchEndsItAndRefusesItWith429) {
    SeedPlayers(_data.Path(), protocol::MAX_WHOLE_CHILDREN);
    Start();
    auto watch = Watch("/v1/db/users");
    auto first = watch->NextValue(seconds(30));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), static_cast<std::size_t>(protocol::MAX_WHOLE_CHILDREN));

    TestPlayer one = SignUp(*_client, "late");
    _client->Call("updateBalance", {{"value", 1}, {"testUid", one.uid}}, one.sessionToken);
    EXPECT_FALSE(watch->NextValue(seconds(30)));
    EXPECT_TRUE(watch->Ended());

    RawAnswer refusal = TryWatch("/v1/db/users");
    EXPECT_EQ(refusal.status, 429u);
    EXPECT_EQ(_client->Get("/v1/db/users").status, 429u);
    EXPECT_TRUE(Watch("/v1/db/users?orderBy=balance&limitToLast=3")->NextValue(seconds(10)));
}

// A watch of an absent record from a client address of its own, held open.
class AbsentRecordWatch {
  public:
    AbsentRecordWatch(asio::io_context& io, std::uint16_t port, const std::string& from,
                      const std::string& target)
        : _socket(io) {
        _socket.open(asio::ip::tcp::v4());
        _socket.bind({asio::ip::make_address(from), 0});
        _socket.connect({asio::ip::make_address("127.0.0.1"), port});
        asio::write(_socket, asio::buffer("GET " + target +
                                          " HTTP/1.1\r\nHost: x\r\n"
                                          "Accept: text/event-stream\r\n\r\n"));
        asio::read_until(_socket, asio::dynamic_buffer(_head), "\r\n\r\n");
    }
    bool Admitted() const { return _head.starts_with("HTTP/1.1 200"); }

  private:
    asio::ip::tcp::socket _socket;
    std::string _head;
};

// Every address at its cap of distinct watches of absent records fills the topic table: the
// game's own watches still go in, and only other topics are refused.
TEST_F(WatchTest, TheWellKnownTopicsAreNeverLockedOut) {
    rlimit descriptors{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &descriptors), 0);
    descriptors.rlim_cur = descriptors.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &descriptors), 0);
    Start();
    const WatchLimits defaults;
    asio::io_context io;
    std::vector<std::unique_ptr<AbsentRecordWatch>> filling;
    for (std::int64_t i = 0; i < defaults.topics; ++i) {
        std::string from = fmt::format("127.0.1.{}", 1 + i / defaults.topicsPerClient);
        filling.push_back(std::make_unique<AbsentRecordWatch>(
            io, _server->Port(), from, fmt::format("/v1/db/users/absent{}", i)));
        ASSERT_TRUE(filling.back()->Admitted()) << i;
    }
    EXPECT_EQ(TryWatch("/v1/db/users/one-more").status, 503u) << "the table is full";
    for (const char* wellKnown : {"/v1/db/totalSeconds", "/v1/db/version", "/v1/db/news"}) {
        auto watch = Watch(wellKnown);
        EXPECT_TRUE(watch->NextValue(seconds(10))) << wellKnown;
    }
}

TEST_F(WatchTest, WatcherThatFallsTooFarBehindIsDropped) {
    Start({"--watch-unsent-limit", "100000", "--watch-event-interval-ms", "1"});
    SilentWatcher silent(_server->Port(), "/v1/db/messages");
    TestPlayer ann = SignUp(*_client, "Ann");
    // Each message makes the watched value longer: enough to fill the socket's buffers, then,
    // over the events that follow, to pass the bound. A busy hub folds several messages into
    // one event, so the messages go on until the drop is logged.
    const std::string dropped = "dropped a slow watcher at 127.0.0.1";
    for (int i = 0; i < 3000 && _server->Output().find(dropped) == std::string::npos; ++i) {
        ASSERT_EQ(
            _client
                ->Call("addMessage", {{"text", std::string(200, 'a' + i % 26)}, {"push", false}},
                       ann.sessionToken)
                .status,
            200u);
    }
    EXPECT_TRUE(silent.ReadToEnd());
    EXPECT_TRUE(Watch("/v1/db/messages")->NextValue(seconds(10)));
    EXPECT_EQ(_server->Stop(), 0);
    EXPECT_NE(_server->Output().find(dropped), std::string::npos);
}

// A watch that ends while its reader is stalled still waits to hand over its last event; the
// server's stop must not wait for that reader.
TEST_F(WatchTest, ServerStopsWhileAnEndedWatchWaitsForAStalledReader) {
    SeedPlayers(_data.Path(), protocol::MAX_WHOLE_CHILDREN);
    Start();
    SilentWatcher silent(_server->Port(), "/v1/db/users");
    // The value of ten thousand players is far more than the socket buffers hold, so its write
    // stays under way.
    ASSERT_TRUE(silent.ReadSome().starts_with("HTTP/1.1 200"));
    auto reader = Watch("/v1/db/users");
    ASSERT_TRUE(reader->NextValue(seconds(30)));

    TestPlayer one = SignUp(*_client, "late");
    _client->Call("updateBalance", {{"value", 1}, {"testUid", one.uid}}, one.sessionToken);
    EXPECT_FALSE(reader->NextValue(seconds(30)));
    ASSERT_TRUE(reader->Ended()) << "the watch has ended for every watcher of it";

    EXPECT_EQ(_server->Stop(), 0);
}

struct ThreadPriority {
    std::string name;
    int nice;
};

// The name and nice value of the thread whose stat file is `stat`.
ThreadPriority PriorityIn(const std::filesystem::path& statFile) {
    std::ifstream file(statFile);
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto open = stat.find('(');
    auto close = stat.rfind(')');
    // After the name: the state, then 15 numbers up to the priority, then the nice value.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 0; i < 16; ++i) {
        fields >> field;
    }
    ThreadPriority thread{stat.substr(open + 1, close - open - 1), 0};
    fields >> thread.nice;
    return thread;
}

// The writes to every watcher run on a thread of their own that yields to the threads that
// answer the calls and to the storage's writer.
TEST_F(WatchTest, WatchersAreServedByAThreadOfLowerPriority) {
    Start();
    auto watch = Watch("/v1/db/totalSeconds");
    ASSERT_TRUE(watch->NextValue(seconds(10)));
    auto process = fmt::format("/proc/{}", _server->Pid());
    int mainNice = PriorityIn(process + "/stat").nice;
    if (mainNice == 19) {
        GTEST_SKIP() << "the server runs at the lowest priority already";
    }
    int watchers = 0;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task")) {
        ThreadPriority thread = PriorityIn(task.path() / "stat");
        if (thread.name == "watchers") {
            ++watchers;
            EXPECT_GT(thread.nice, mainNice);
        } else {
            EXPECT_EQ(thread.nice, mainNice) << thread.name;
        }
    }
    EXPECT_EQ(watchers, 1);
}

}  // namespace
}  // namespace frogjump::server::testing
