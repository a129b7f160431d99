#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "server/storage/GroupCache.h"
#include "server/storage/KeyRecorder.h"
#include "server/storage/PostgresConnection.h"
#include "server/storage/SqlStorage.h"

namespace frogjump::server {

// Storage shared by several server processes. A commit's changes go to this process's
// listeners at once, and to the other processes by a notification that the listener
// connection sends outside the writes' transactions (a NOTIFY in a commit serialises every
// notifying commit of the database), at most one per NOTIFY_INTERVAL with all the changes since
// the one before, the last of a burst included.
//
// Runs of queued writes that keep to their players' rows (the calls) run together, at the same
// time as other processes' (see PostgresGroup.h); the other writes take the write lock for
// themselves and run one by one. Either way the writes run in the order they were queued.
class PostgresStorage : public SqlStorage {
  public:
    static constexpr auto NOTIFY_INTERVAL = std::chrono::milliseconds(100);

    explicit PostgresStorage(std::string url);
    ~PostgresStorage() override;

    void Write(WriteFunction write, WriteDone done) override;
    void Close() override;

  protected:
    std::unique_ptr<SqlConnection> Connect() override;
    void CreateSchema(SqlConnection& connection) override;
    void BeginWrite(SqlConnection& connection) override;
    void BeforeCommit(SqlConnection& connection, ChangeSet changes) override;
    void AfterCommit(ChangeSet changes) override;
    void LookForForeignChanges(SqlConnection& connection) override;
    bool HeardOfForeignChanges() override;
    LostCommit FateOfLostCommit(SqlConnection& lost) override;
    ChangeSet RunGroup(const std::vector<PendingWrite>& batch,
                       std::vector<WriteOutcome>& outcomes) override;
    void RunBatch(std::vector<PendingWrite> batch) override;

  private:
    // A group of calls whose changes (and then commit) are sent, the answers not yet read.
    struct Flight {
        int connection = 0;
        std::vector<PendingWrite> batch;
        std::vector<WriteOutcome> outcomes;
        ChangeSet changes = 0;
        std::optional<std::int64_t> counterLeft;  // when it changed the counter
    };

    PostgresConnection& Connection(int which);
    PostgresConnection& LiveConnection(int which);
    std::optional<Flight> SendCalls(int connection, std::vector<PendingWrite>& batch,
                                    GroupRows rows);
    bool Commit(Flight& group);
    bool LandWhileOpening(PostgresConnection& opening, std::optional<Flight>& flight,
                          std::optional<std::int64_t>& counter);
    bool Land(std::optional<Flight>& flight, std::optional<std::int64_t>& counter,
              std::optional<int> rollBackFirst);
    LostCommit RollBack(int connection, bool commitSent = false);
    std::optional<ChangeSet> RunTogether(const std::vector<PendingWrite>& batch,
                                         const std::vector<std::size_t>& which,
                                         const KeyRecorder& keys,
                                         std::vector<WriteOutcome>& outcomes);
    void ListenLoop();
    bool ListenOnce();
    bool SendPendingNotification(PostgresConnection& connection);

    std::string _url;
    // The second connection groups of calls take turns on with the writer's.
    std::unique_ptr<PostgresConnection> _second;
    std::atomic<bool> _listening{true};
    std::atomic<bool> _heard{false};  // a connection listens, so word of every change comes
    std::thread _listener;
    // Changes committed here that the other processes have not been told of.
    std::mutex _unsentMutex;
    ChangeSet _unsent = 0;
};

}  // namespace frogjump::server
