#include "server/storage/SqliteStorage.h"

#include "server/storage/SqliteConnection.h"

namespace frogjump::server {

SqliteStorage::SqliteStorage(std::string path) : _path(std::move(path)) {
    Start();
}

SqliteStorage::~SqliteStorage() {
    Close();
}

std::unique_ptr<SqlConnection> SqliteStorage::Connect() {
    return std::make_unique<SqliteConnection>(_path);
}

void SqliteStorage::CreateSchema(SqlConnection& connection) {
    // SQLite compares text by its bytes unless told otherwise.
    connection.ExecuteScript(SqlTree::Schema("INTEGER PRIMARY KEY", "TEXT"));
}

void SqliteStorage::BeginWrite(SqlConnection& connection) {
    // IMMEDIATE takes the write lock now, so no statement inside can fail for want of it.
    connection.Query("BEGIN IMMEDIATE");
}

void SqliteStorage::BeforeCommit(SqlConnection&, ChangeSet) {}

void SqliteStorage::AfterCommit(ChangeSet changes) {
    NotifyListeners(changes);
}

void SqliteStorage::LookForForeignChanges(SqlConnection& connection) {
    // data_version moves only when another connection (an operator command) commits.
    std::int64_t version = connection.Query("PRAGMA data_version", {}).at(0).Int(0);
    if (_dataVersion && *_dataVersion != version) {
        NotifyListeners(ALL_NODES);
    }
    _dataVersion = version;
}

}  // namespace frogjump::server
