/*
 * Drives HttpBackend over real sockets through restarts, stalls, refusals and ports where nobody
 * answers. Each test gets a server process and data folder of its own from the fixture, starts a
 * call or a watch, and steps frames until it ends or a condition holds. The results are judged by
 * the returned value or BackendError, by the captured log and, after a restart, by the server's
 * output. Retries are recognised by the wording of the warnings, so a change to that text affects
 * these tests.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/services/Clock.h"
#include "tests/platform/hosted/ClientSuiteFixture.h"

namespace frogjump::platform::testing {
namespace {

// A loopback socket that listens but never answers; its port is free of servers once closed.
class SilentListener {
  public:
    // The port in `address` is left at zero, so the system picks a free one, and getsockname then
    // writes the chosen port back into `address`. The system completes connections to a listening
    // socket by itself, so a client can connect and send its request although accept is never
    // called.
    SilentListener() {
        _socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(_socket, 8) != 0 ||
            getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        _port = ntohs(address.sin_port);
    }
    ~SilentListener() { Close(); }
    // May be called twice, as when a test closes early and the destructor follows: the -1 keeps
    // the second call from closing a descriptor number that has since been given to something
    // else.
    void Close() {
        if (_socket >= 0) {
            close(_socket);
            _socket = -1;
        }
    }
    std::string BaseUrl() const { return fmt::format("http://127.0.0.1:{}", _port); }

  private:
    int _socket = -1;
    std::uint16_t _port = 0;
};

class HttpBackendTest : public ClientSuiteFixture<ServerClients> {
  protected:
    // A client of the fixture's server with its own timing, signed in as a new account.
    Player SignUpWith(const std::string& name, HttpBackendOptions options) {
        // Replaces whatever URL the caller passed, since the port is known only once the server
        // runs; callers fill in just the timing.
        options.baseUrl = clients.BaseUrl();
        App app(std::make_shared<HttpBackend>(options));
        User user = Await(driver, Auth::GetAuth(app).SignInWithCredentialAsync(
                                      Credential::FromIdToken(IdTokenFor(name))));
        return {app, user};
    }
    // Counts over the whole log of the test, so a retry during sign-up is included as well.
    std::size_t Retries() const {
        std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
        return std::count_if(warnings.begin(), warnings.end(), [](const std::string& line) {
            return line.find("trying again in") != std::string::npos;
        });
    }
};

TEST_F(HttpBackendTest, AWatchReconnectsAfterTheServerRestartsAndReportsOnlyNewValues) {
    clients.SetTotalSeconds(100);
    App watcher = clients.NewApp();
    ValueRecorder recorder;
    Database::GetInstance(watcher)
        .GetReference("/totalSeconds")
        .ValueChanged.Add(&recorder, &ValueRecorder::OnChanged);
    ASSERT_TRUE(StepUntil(driver, [&] { return recorder.seen.size() == 1; }));

    // Read before the reset, because the watcher's backend keeps the old URL and the new server
    // has to listen on the same port.
    std::uint16_t port = clients.Server()->Port();
    // The old process has to be gone before the next line starts its successor on the same port
    // and data folder; a plain assignment would build the new one first.
    clients.Server().reset();
    clients.Server() = std::make_unique<server::testing::ServerProcess>(
        clients.DataFolder(),
        std::vector<std::string>{"--listen", fmt::format("127.0.0.1:{}", port)});
    // Once the watch is back, the new server sends it the current value again.
    ASSERT_TRUE(StepUntil(driver, [&] {
        // Contributing before the watch is back could make 105 the first value it receives, and
        // the repeated 100 would never be put to the test.
        return clients.Server()->Output().find("GET /v1/db/totalSeconds 200") != std::string::npos;
    }));
    auto ann = SignUp("Ann");
    Call(ann.app, "contribute", Value::Map{{"value", 5}, {"testUid", ann.user.userId}});

    // Waits for two or more, not exactly two, so that a wrongly repeated 100 shows up in the
    // comparison below: 100, 100 instead of 100, 100 + 5 = 105.
    ASSERT_TRUE(StepUntil(driver, [&] { return recorder.seen.size() >= 2; }));
    // The value sent again on the new connection (100) is not reported a second time.
    EXPECT_EQ(recorder.Values(), (std::vector<Value>{100, 105}));
    std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& line) {
        return line.starts_with("The live watch of /totalSeconds dropped");
    }));
}

TEST_F(HttpBackendTest, ARequestWithoutAnAnswerTimesOut) {
    SilentListener silent;
    App app(std::make_shared<HttpBackend>(
        HttpBackendOptions{silent.BaseUrl(), std::chrono::milliseconds(200)}));
    try {
        Read(app, "/version");
        FAIL() << "the read succeeded";
    } catch (const BackendError& error) {
        EXPECT_EQ(error.StatusName(), "UNAVAILABLE");
        // A refused connection also has the status UNAVAILABLE, so only the text shows that the
        // time limit ended this request.
        EXPECT_NE(std::string(error.what()).find("did not answer in time"), std::string::npos)
            << error.what();
    }
}

TEST_F(HttpBackendTest, TheDependencyCheckReportsAnUnreachableBackend) {
    SilentListener closed;
    std::string url = closed.BaseUrl();
    // With the socket closed, connections to the port are refused, whereas an open SilentListener
    // would let them hang until the time limit.
    closed.Close();
    App::SetDefaultInstance(App(std::make_shared<HttpBackend>(HttpBackendOptions{url})));
    Completion<DependencyStatus> status;
    DependencyCheck::CheckAndFixDependenciesAsync(
        [status](DependencyStatus found) { status.SetResult(found); });
    DependencyStatus found = Await(driver, status.GetTask());
    EXPECT_EQ(found, DependencyStatus::Unreachable);
    EXPECT_EQ(DependencyStatusName(found), "unreachable");
    App::ClearDefaultInstance();
}

// The server stops while a contribution is on its way: the client's request times out, it sends
// the call again with the same key, the server goes on and commits the first, and the repeat is
// answered with the first answer. The player sees success; the seconds count once.
TEST_F(HttpBackendTest, AContributionWhoseAnswerIsLostInAStallCountsOnceAndSucceeds) {
    Player ann = SignUpWith("Ann", {"", std::chrono::milliseconds(300)});
    pid_t server = clients.Server()->Pid();
    // A stopped process keeps its sockets open, so the request sent below waits in the system's
    // buffers and is not refused. It is handled once the process continues.
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    Value::Map data{{"value", 50}, {"testUid", ann.user.userId}};
    Task<Value> call =
        Functions::GetInstance(ann.app).GetHttpsCallable("contribute").CallAsync(data);
    // The server may go on only after the client has given up on the first request; otherwise that
    // request's answer could still arrive and no repeat would be sent.
    bool retried = StepUntil(driver, [&] { return Retries() >= 1; });
    // Comes before the check of `retried`, so that a failed wait does not leave the process
    // stopped while the fixture is torn down.
    ASSERT_EQ(kill(server, SIGCONT), 0);
    ASSERT_TRUE(retried);
    EXPECT_EQ(Await(driver, call), Value(50));
    // The data folder started empty, so one contribution makes 50; a repeat counted as a new one
    // would make 100 and leave two entries under /contributions.
    EXPECT_EQ(Read(ann.app, "/totalSeconds").GetValue(), Value(50));
    EXPECT_EQ(Read(ann.app, "/contributions").GetValue().AsMap().size(), 1u);
}

TEST_F(HttpBackendTest, ARefusalIsReportedAtOnceAndNeverSentAgain) {
    Player ann = SignUp("Ann");
    Task<Value> call =
        Functions::GetInstance(ann.app)
            .GetHttpsCallable("updateBalance")
            .CallAsync(Value::Map{{"value", 1'000'000'000}, {"testUid", ann.user.userId}});
    EXPECT_EQ(RefusalOf(call), "PERMISSION_DENIED");
    // A refusal is an answer from the server, so it ends the call at the first attempt, unlike a
    // timeout or a refused connection.
    EXPECT_EQ(Retries(), 0u);
}

TEST_F(HttpBackendTest, AnUnreachableBackendIsTriedForTheBudgetThenReported) {
    SilentListener closed;
    std::string url = closed.BaseUrl();
    closed.Close();
    // 200 ms limit a single request and 5 s the whole call. Refused connections fail quickly, so
    // several attempts fit: two retries mean at least three requests.
    App app(std::make_shared<HttpBackend>(
        HttpBackendOptions{url, std::chrono::milliseconds(200), std::chrono::seconds(5)}));
    double start = runtime.GetClock().Now();
    EXPECT_EQ(RefusalOf(Database::GetInstance(app).GetReference("/version").GetValueAsync()),
              "UNAVAILABLE");
    EXPECT_GE(Retries(), 2u);
    // Leaves half a second above the budget of 5 s.
    EXPECT_LE(runtime.GetClock().Now() - start, 5.5);
}

// What the player waits on says so within 5 s when the server is gone.
TEST_F(HttpBackendTest, AnUnreachableBackendIsReportedWithinFiveSecondsByDefault) {
    SilentListener closed;
    std::string url = closed.BaseUrl();
    closed.Close();
    // Only the URL is set, so the default time limit and budget are what is measured here.
    App app(std::make_shared<HttpBackend>(HttpBackendOptions{url}));
    double start = runtime.GetClock().Now();
    Task<DataSnapshot> read = Database::GetInstance(app).GetReference("/version").GetValueAsync();
    // StepUntil does not rethrow the failure as Await would, so the elapsed time can be checked
    // before `Result` throws.
    ASSERT_TRUE(StepUntil(driver, [&] { return read.IsCompleted(); }));
    EXPECT_LE(runtime.GetClock().Now() - start, 5.0);
    try {
        read.Result();
        FAIL() << "the read succeeded";
    } catch (const BackendError& error) {
        EXPECT_EQ(error.GetReach(), BackendError::Reach::Unreachable) << error.what();
    }
}

}  // namespace
}  // namespace frogjump::platform::testing
