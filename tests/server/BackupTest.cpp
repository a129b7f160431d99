/*
 * Runs the server binary's backup and restore commands against a live, a killed and a stopped
 * server, and checks the data through HTTP. The fixture supplies a running server with its data
 * folder; the admin commands run as separate processes on that same folder, and copies go to a
 * folder of their own. After a restore, or a refused one, a new server is started on the data
 * folder to show what it now holds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/server/ServerFixture.h"
#include "tests/server/support/BinaryRun.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

constexpr int PLAYERS = 4;

class BackupTest : public ServerFixture {
  protected:
    // Error output is merged into the normal output, so the tests can look for a message in
    // run.output wherever it was printed.
    BinaryRun Admin(const std::string& command) {
        return RunServerBinary("admin --data " + _data.Path().string() + " " + command, "2>&1");
    }

    std::int64_t Balance(HttpClient& client, const TestPlayer& player) {
        return client.Get("/v1/db/users/" + player.uid + "/balance").body.get<std::int64_t>();
    }

    TempDir _backups;
};

// Each player's balance only grows, so a copy holds every write acknowledged before it was
// begun when each balance in it is at least the last acknowledged before.
TEST_F(BackupTest, CopyTakenUnderLoadHoldsEveryAcknowledgedWriteAndRestores) {
    std::vector<TestPlayer> players;
    for (int i = 0; i < PLAYERS; ++i) {
        players.push_back(SignUp(*_client, "p" + std::to_string(i)));
    }
    // One slot per player, written by that player's thread alone and read by the main thread while
    // the load runs. The slots start at 0, which stands for nothing acknowledged yet.
    std::vector<std::atomic<std::int64_t>> acknowledged(PLAYERS);
    std::atomic<bool> stop = false;
    std::vector<std::thread> load;
    for (int i = 0; i < PLAYERS; ++i) {
        load.emplace_back([&, i] {
            HttpClient client(_server->Port());
            // The call sets the balance to the given value, so sending 1, 2, 3 and so on makes the
            // balance itself tell how far the writes got.
            for (std::int64_t value = 1; !stop; ++value) {
                auto answer =
                    client.Call("updateBalance", {{"value", value}, {"testUid", players[i].uid}},
                                players[i].sessionToken);
                if (answer.status == 200) {
                    // Recorded only after a 200, so a slot may trail what the server has stored by
                    // the one call in flight, but does not run ahead of it.
                    acknowledged[i] = value;
                }
            }
        });
    }
    auto allAbove = [&](std::int64_t count) {
        for (auto& value : acknowledged) {
            if (value < count) {
                return false;
            }
        }
        return true;
    };
    // Waits until each player has writes behind it, so that the copy is taken under real load and
    // the lower bounds in "before" are not zero.
    while (!allAbove(20)) {
        std::this_thread::yield();
    }
    std::vector<std::int64_t> before(acknowledged.begin(), acknowledged.end());
    std::filesystem::path backup = _backups.Path() / "frogjump.backup";
    BinaryRun run = Admin("backup --to " + backup.string());
    // Read once the backup command has ended, which makes these the upper bounds for what the copy
    // may hold.
    std::vector<std::int64_t> after(acknowledged.begin(), acknowledged.end());
    while (!allAbove(after[0] + 20)) {
        std::this_thread::yield();  // writes go on after the copy, and must not be in it
    }
    stop = true;
    // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
    // that is still joinable would end the whole process.
    for (auto& thread : load) {
        thread.join();
    }
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("backed up"), std::string::npos) << run.output;
    // A machine that died: its write-ahead log is left behind, newer than the copy.
    _server->Kill();
    ASSERT_TRUE(std::filesystem::exists(_data.Path() / "frogjump.sqlite-wal"));

    // Runs on the folder with the old log still in it. Were that log applied to the restored
    // database, the later writes could come back and break the upper bound below.
    run = Admin("restore --from " + backup.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(_data.Path() / "frogjump.sqlite.before-restore"));
    ServerProcess restored(_data.Path());
    HttpClient client(restored.Port());
    for (int i = 0; i < PLAYERS; ++i) {
        // With 25 acknowledged before the backup and 31 after it, a restored balance from 25 to 32
        // passes.
        std::int64_t balance = Balance(client, players[i]);
        EXPECT_GE(balance, before[i]) << "player " << i;
        // At most the one call in flight when the copy ended may be in it unacknowledged.
        EXPECT_LE(balance, after[i] + 1) << "player " << i;
        EXPECT_EQ(client
                      .Call("updateBalance", {{"value", 1}, {"testUid", players[i].uid}},
                            players[i].sessionToken)
                      .status,
                  200u)
            << "the sessions are in the copy too";
    }
}

TEST_F(BackupTest, RestoreIsRefusedWhileServingOrFromAFileThatIsNoBackup) {
    TestPlayer ann = SignUp(*_client, "Ann");
    _client->Call("updateBalance", {{"value", 5}, {"testUid", ann.uid}}, ann.sessionToken);
    std::filesystem::path backup = _backups.Path() / "frogjump.backup";
    ASSERT_EQ(Admin("backup --to " + backup.string()).status, 0);
    // Makes the live data differ from the copy: 5 would mean that a refused restore had gone
    // through after all, 6 that nothing was touched.
    _client->Call("updateBalance", {{"value", 6}, {"testUid", ann.uid}}, ann.sessionToken);

    BinaryRun run = Admin("restore --from " + backup.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("stop it before the restore"), std::string::npos) << run.output;
    EXPECT_EQ(Balance(*_client, ann), 6);

    // The server is stopped first, so that the refusals below are due to the files and not to a
    // server still running.
    EXPECT_EQ(_server->Stop(), 0);
    std::filesystem::path text = _backups.Path() / "notes.txt";
    std::ofstream(text) << "not a database\n";
    std::filesystem::path copy = _backups.Path() / "copy.backup";
    std::filesystem::copy_file(backup, copy);
    // Half a backup still begins like a proper one, so a look at the start of the file is not
    // enough to turn it down.
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 2);
    for (const auto& bad : {text, copy, _backups.Path() / "missing.backup"}) {
        run = Admin("restore --from " + bad.string());
        EXPECT_EQ(run.status, 1) << bad;
        EXPECT_NE(run.output.find(bad.string()), std::string::npos) << run.output;
    }
    // This file appears when a restore replaces the database, so its absence shows that the
    // refused ones stopped before that step.
    EXPECT_FALSE(std::filesystem::exists(_data.Path() / "frogjump.sqlite.before-restore"));
    ServerProcess unchanged(_data.Path());
    HttpClient client(unchanged.Port());
    EXPECT_EQ(Balance(client, ann), 6);
}

TEST_F(BackupTest, FailedBackupLeavesTheEarlierOneAsItWas) {
    std::filesystem::path backup = _backups.Path() / "frogjump.backup";
    ASSERT_EQ(Admin("backup --to " + backup.string()).status, 0);
    auto size = std::filesystem::file_size(backup);

    // Calls the binary directly because Admin() would name the fixture's data folder. The folder
    // given here does not exist, so the backup has to fail with a good copy already at the target.
    BinaryRun run = RunServerBinary("admin --data " + (_backups.Path() / "nothing").string() +
                                        " backup --to " + backup.string(),
                                    "2>&1");

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("there is no database"), std::string::npos) << run.output;
    EXPECT_EQ(std::filesystem::file_size(backup), size);
    // A command that only reads must not create the data folder it was pointed at.
    EXPECT_FALSE(std::filesystem::exists(_backups.Path() / "nothing"));
}

}  // namespace
}  // namespace frogjump::server::testing
