#pragma once

#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "server/storage/SqlConnection.h"

namespace frogjump::server {

// A connection to a SQLite file in WAL mode with full syncs, so that a committed transaction
// is on disk before the commit returns. Prepared statements are kept per SQL text.
class SqliteConnection : public SqlConnection {
  public:
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlParam>& params) override;
    void ExecuteScript(std::string_view sql) override;

  private:
    sqlite3_stmt* Prepared(std::string_view sql);
    [[noreturn]] void Fail(std::string_view what) const;

    sqlite3* _db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
};

}  // namespace frogjump::server
