#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "server/storage/KeyRecorder.h"
#include "server/storage/SqlStorage.h"

namespace frogjump::server {

// Storage shared by several server processes. Each committed group sends one notification
// (NOTIFY serialises commits, so it is sent once per group, not per call); every process
// listens and hands the change to its own listeners, its own commits included.
//
// Runs of queued writes that keep to their players' rows (the calls) run together, at the same
// time as other processes' (see PostgresGroup.h); the other writes take the write lock for
// themselves and run one by one. Either way the writes run in the order they were queued.
class PostgresStorage : public SqlStorage {
  public:
    explicit PostgresStorage(std::string url);
    ~PostgresStorage() override;

    void Close() override;

  protected:
    std::unique_ptr<SqlConnection> Connect() override;
    void CreateSchema(SqlConnection& connection) override;
    void BeginWrite(SqlConnection& connection) override;
    void BeforeCommit(SqlConnection& connection, ChangeSet changes) override;
    void AfterCommit(ChangeSet changes) override;
    void LookForForeignChanges(SqlConnection& connection) override;
    ChangeSet RunGroup(const std::vector<PendingWrite>& batch,
                       std::vector<WriteOutcome>& outcomes) override;

  private:
    std::optional<ChangeSet> RunTogether(const std::vector<PendingWrite>& batch,
                                         const std::vector<std::size_t>& which,
                                         const KeyRecorder& keys,
                                         std::vector<WriteOutcome>& outcomes);
    void ListenLoop();
    bool ListenOnce();

    std::string _url;
    std::atomic<bool> _listening{true};
    std::thread _listener;
};

}  // namespace frogjump::server
