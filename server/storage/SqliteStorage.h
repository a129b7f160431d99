#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/storage/CachedSqlTree.h"
#include "server/storage/SqlStorage.h"

namespace frogjump::server {

// The embedded default: one SQLite file. Changes reach the listeners of this process only.
class SqliteStorage : public SqlStorage {
  public:
    explicit SqliteStorage(std::string path);
    ~SqliteStorage() override;

  protected:
    std::unique_ptr<SqlConnection> Connect() override;
    void CreateSchema(SqlConnection& connection) override;
    void BeginWrite(SqlConnection& connection) override;
    void BeforeCommit(SqlConnection& connection, ChangeSet changes) override;
    void AfterCommit(ChangeSet changes) override;
    void LookForForeignChanges(SqlConnection& connection) override;
    bool HeardOfForeignChanges() override;
    ChangeSet RunGroup(const std::vector<PendingWrite>& batch,
                       std::vector<WriteOutcome>& outcomes) override;

  private:
    std::optional<ChangeSet> RunWithoutSavepoints(const std::vector<PendingWrite>& batch,
                                                  std::vector<WriteOutcome>& outcomes);
    static std::optional<WriteOutcome> RunUnguarded(SqlTree& tree, const WriteFunction& write);
    // Rolls the group back, with the rows it kept.
    void RollBackGroup();

    std::string _path;
    std::optional<std::int64_t> _dataVersion;
    // The version the last group saw, when no look for foreign changes has taken it since.
    std::optional<std::int64_t> _groupDataVersion;
    // This process's writer is the only one that writes these rows but for operator commands,
    // which move the data version.
    CachedRows _rows;
    // A connection of its own that only asks whether another connection committed (an operator
    // command, or this process's writer), at once for every kept answer served.
    std::mutex _watchMutex;
    std::unique_ptr<SqlConnection> _watch;
    std::optional<std::int64_t> _watchVersion;
};

}  // namespace frogjump::server
