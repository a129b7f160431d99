/*
 * Plays whole evenings of the game against a real server process. In the first test Bob plays in
 * this process and Alice in a separate game program, and her contribution must reach his counter
 * and leaderboard; the second closes Bob's game while the server is gone and checks that his
 * seconds arrive after both restart. In both, the admin commands fill the data directory before a
 * server is started on it, and Bob starts up and signs in before he does anything else.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <thread>

#include "app/frogjump/OnlineClient.h"
#include "app/frogjump/ScriptedPlayer.h"
#include "backend/BalanceOutbox.h"
#include "backend/PlayerData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/identity/AccountPicker.h"
#include "platform/services/Clock.h"
#include "platform/services/Preferences.h"
#include "scenes/AllScenes.h"
#include "scenes/CounterDisplay.h"
#include "screens/TotalSecondsUI.h"
#include "tests/platform/services/TemporaryPreferences.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"
#include "tests/server/support/TestCertificate.h"

namespace frogjump::screens::testing {
namespace {

using namespace platform;
using server::testing::ServerProcess;
using server::testing::TempDir;
using server::testing::TestCertificate;
using ::testing::Contains;

constexpr std::int64_t LIFETIME = 6'000'000'000;

// Runs one admin command of the server binary on the data directory. The command goes through a
// shell, so values with spaces need their own quotes. A failed assertion here only leaves this
// function; the calling test is marked failed but goes on.
void Admin(const TempDir& data, const std::string& command) {
    std::string line = fmt::format("{} admin --data {} {} >/dev/null", ServerProcess::Binary(),
                                   data.Path().string(), command);
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// The game program's whole evening in a process of its own; its output once it has ended.
class GameProcess {
  public:
    // The thread copies the arguments but refers to `home`, which must outlive this object.
    // Reading to the end of the pipe collects standard output and error together and keeps the
    // program from stalling on a full pipe.
    GameProcess(const std::string& arguments, const TempDir& home)
        : _thread([this, arguments, &home] {
              std::string line = fmt::format("FROGJUMP_DATA_DIR={} {} {} 2>&1",
                                             home.Path().string(), FROGJUMP_GAME_BINARY, arguments);
              if (FILE* pipe = ::popen(line.c_str(), "r")) {
                  char buffer[4096];
                  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
                      _output += buffer;
                  }
                  // pclose waits for the program and gives its wait status, 0 for a plain
                  // successful exit. If popen fails, the status stays -1.
                  _status = ::pclose(pipe);
              }
              // Set last: a caller that sees true here may read the output and status without a
              // lock, since the thread no longer touches them.
              _done = true;
          }) {}
    ~GameProcess() { _thread.join(); }

    bool Done() const { return _done; }
    // Valid once Done.
    const std::string& Output() const { return _output; }
    int Status() const { return _status; }

  private:
    std::string _output;
    int _status = -1;
    std::atomic<bool> _done{false};
    // Declared last, because the thread starts during construction and uses the members above at
    // once.
    std::thread _thread;
};

// The same evening over plain HTTP and over HTTPS, where both players' clients trust the
// server's self-signed certificate through their CA file.
class EveningTest : public ::testing::TestWithParam<bool> {
  protected:
    bool Https() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(, EveningTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

TEST_P(EveningTest, OneContributionReachesTheOtherPlayersCounterAndBothLeaderboards) {
    TempDir data;
    TempDir aliceHome;
    TestCertificate certificate;
    Admin(data, "set-version \"release v25122301\"");
    Admin(data, "set-news --show true --caption 今晚有雨 --text 公告");
    Admin(data, fmt::format("set-total-seconds {}", LIFETIME));
    ServerProcess server(data.Path(),
                         Https() ? certificate.ServerArguments() : std::vector<std::string>{});
    std::string url = fmt::format("{}://127.0.0.1:{}", Https() ? "https" : "http", server.Port());
    std::string caFile = Https() ? certificate.CertificateFile().string() : "";

    // Bob plays in this process, through the same scripted player as the program.
    platform::testing::TemporaryPreferences preferences;
    // PlayerData is one per process, so what an earlier test left in it is cleared first.
    backend::PlayerData::instance() = backend::PlayerData();
    Runtime runtime;
    HeadlessDriver driver(runtime);
    app::OnlineClient client(url, std::make_shared<platform::HeadlessAccountPicker>("bob"), caFile);
    scenes::RegisterAllScenes();
    std::vector<std::string> bobSaw;
    app::ScriptedPlayer bob(driver, false,
                            [&](const std::string& line) { bobSaw.push_back(line); });
    ASSERT_TRUE(bob.StartUp());
    ASSERT_TRUE(bob.SignIn());
    EXPECT_THAT(bobSaw, Contains("MessageBox: 公告 | 今晚有雨 | 确定"));
    auto& display = *GameObject::Find(scenes::COUNTER_DISPLAY)->GetComponent<TotalSecondsUI>();
    ASSERT_TRUE(
        bob.StepUntil([&] { return display._timeSpan.count() == LIFETIME; }, "the counter"));

    std::string amountText;
    {
        GameProcess alice(
            fmt::format("--headless --server {} --account alice --runs 1 --contribute --seed 1{}",
                        url, Https() ? " --ca-file " + caFile : ""),
            aliceHome);
        // Bob's frames must go on while Alice plays: his game advances only when it is stepped.
        ASSERT_TRUE(bob.StepUntil([&] { return alice.Done(); }, "alice's evening"));
        ASSERT_EQ(alice.Status(), 0) << alice.Output();
        std::smatch found;
        ASSERT_TRUE(std::regex_search(alice.Output(), found, std::regex("成功续了 (\\d+) s")))
            << alice.Output();
        // The match points into Alice's output, so the amount is copied out before her process
        // object goes away at the end of the block.
        amountText = found[1];
        // Only the output from the success message on is searched, so a leaderboard row printed
        // before the contribution does not count.
        std::string afterContribution = alice.Output().substr(found.position(0));
        EXPECT_TRUE(std::regex_search(afterContribution,
                                      std::regex("LeaderboardUIItem: \\d+ \\| alice \\|")))
            << "alice sees herself on her leaderboard";
    }
    std::int64_t amount = std::stoll(amountText);
    ASSERT_GT(amount, 0);

    // With a contribution of 7 s, for instance, Bob's counter has to reach 6000000007 while he
    // does nothing but step frames.
    EXPECT_TRUE(bob.StepUntil([&] { return display._timeSpan.count() == LIFETIME + amount; },
                              "the new counter through the watch"));
    EXPECT_THAT(bob.ViewLeaderboard(), Contains("alice"));
}

// One game session of Bob's in this process, from start-up to sign-in, against `url`.
class BobsGame {
  public:
    // Members are built in declaration order: runtime, driver, client, player. The split public
    // sections keep the client between the driver and the player. The fresh PlayerData keeps an
    // earlier session's values from passing for what was read from the server.
    explicit BobsGame(const std::string& url)
        : _client(url, std::make_shared<platform::HeadlessAccountPicker>("bob")),
          player(driver, false, [](const std::string&) {}) {
        backend::PlayerData::instance() = backend::PlayerData();
        scenes::RegisterAllScenes();
    }

    Runtime runtime;
    HeadlessDriver driver{runtime};

  private:
    app::OnlineClient _client;

  public:
    app::ScriptedPlayer player;
};

// The server is gone when Bob leaves the result screen, and stays gone until he has closed
// the game. When both are back, the run's seconds reach his record before it is read.
TEST(EveningRestartTest, BankedSecondsSurviveAnUnreachableServerAndARestartOfTheGame) {
    TempDir data;
    Admin(data, "set-version \"release v25122301\"");
    Admin(data, "set-news --show false --caption - --text -");
    Admin(data, fmt::format("set-total-seconds {}", LIFETIME));
    platform::testing::TemporaryPreferences preferences;
    std::string uid;
    std::int64_t banked = 0;
    {
        // Held by pointer so that it can be stopped in the middle of the block, while the game
        // goes on.
        auto server = std::make_unique<ServerProcess>(data.Path());
        BobsGame game(fmt::format("http://127.0.0.1:{}", server->Port()));
        ASSERT_TRUE(game.player.StartUp());
        ASSERT_TRUE(game.player.SignIn());
        uid = backend::PlayerData::instance().userId;
        server.reset();
        app::RunPlan plan;
        plan.missAfter = 2;
        ASSERT_TRUE(game.player.PlayRun(plan, 1));
        banked = backend::PlayerData::instance().balanceSeconds;
        ASSERT_GT(banked, 0);
        double left = game.runtime.GetClock().Now();
        // The upload is tried for its half minute and given up; the game is closed then.
        game.player.StepUntil([&] { return game.runtime.GetClock().Now() > left + 40; },
                              "the upload to give up");
        ASSERT_TRUE(backend::BalanceOutbox::Pending(uid));
        EXPECT_EQ(backend::BalanceOutbox::Pending(uid)->balance, banked);
    }
    Preferences::Open(preferences.File());  // as a new process finds them
    // A new server on the same data directory; its port may differ, which is why the second game
    // gets a new address.
    ServerProcess server(data.Path());
    BobsGame game(fmt::format("http://127.0.0.1:{}", server.Port()));
    ASSERT_TRUE(game.player.StartUp());
    ASSERT_TRUE(game.player.SignIn());
    EXPECT_EQ(backend::PlayerData::instance().userId, uid);
    // BobsGame cleared PlayerData, so this figure cannot be left over from the first session.
    EXPECT_EQ(backend::PlayerData::instance().balanceSeconds, banked) << "read from the server";
    EXPECT_FALSE(backend::BalanceOutbox::Pending(uid));
    // The counter display eases to the counter it has read; the game closes after that.
    double signedIn = game.runtime.GetClock().Now();
    game.player.StepUntil([&] { return game.runtime.GetClock().Now() > signedIn + 5; },
                          "the counter to settle");
}

}  // namespace
}  // namespace frogjump::screens::testing
