#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "server/storage/SqlStorage.h"

namespace frogjump::server {

// Storage shared by several server processes. Each committed group sends one notification
// (NOTIFY serialises commits, so it is sent once per group, not per call); every process
// listens and hands the change to its own listeners, its own commits included.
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

  private:
    void ListenLoop();
    bool ListenOnce();

    std::string _url;
    std::atomic<bool> _listening{true};
    std::thread _listener;
};

}  // namespace frogjump::server
