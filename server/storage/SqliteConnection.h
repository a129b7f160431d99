#pragma once

#include <sqlite3.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/storage/SqlConnection.h"

namespace frogjump::server {

// The last error of `db` as the operator should read it: a full disk is named as such, not as
// the "disk I/O error" SQLite reports when the disk fills while it grows its log or index.
std::string SqliteErrorText(sqlite3* db);

// A connection to a SQLite file in WAL mode with full syncs, so that a committed transaction
// is on disk before the commit returns. Prepared statements are kept per SQL text.
class SqliteConnection : public SqlConnection {
  public:
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::vector<SqlRow> Query(std::string_view sql, SqlParams params) override;
    void ExecuteScript(std::string_view sql) override;

  private:
    sqlite3_stmt* Prepared(std::string_view sql);
    [[noreturn]] void Fail(std::string_view what) const;

    // Looked up by the caller's text as it is, without a copy of it per statement run.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    using Statements = std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>>;

    // The statement found last for a text at about this address. Statements are mostly run
    // from the same static texts, which are then compared rather than hashed whole.
    struct Recent {
        const std::string* sql = nullptr;  // a key of `_statements`
        sqlite3_stmt* statement = nullptr;
    };
    Recent& RecentAt(const char* text);

    sqlite3* _db = nullptr;
    Statements _statements;
    std::array<Recent, 32> _recent{};
};

}  // namespace frogjump::server
