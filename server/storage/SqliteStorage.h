#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
    ChangeSet RunGroup(const std::vector<PendingWrite>& batch,
                       std::vector<WriteOutcome>& outcomes) override;

  private:
    std::optional<ChangeSet> RunWithoutSavepoints(const std::vector<PendingWrite>& batch,
                                                  std::vector<WriteOutcome>& outcomes);
    static std::optional<WriteOutcome> RunUnguarded(SqlTree& tree, const WriteFunction& write);

    std::string _path;
    std::optional<std::int64_t> _dataVersion;
};

}  // namespace frogjump::server
