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
    connection.ExecuteScript(SqlTree::Schema("INTEGER PRIMARY KEY"));
}

void SqliteStorage::BeginWrite(SqlConnection& connection) {
    // IMMEDIATE takes the write lock now, so no statement inside can fail for want of it.
    connection.Query("BEGIN IMMEDIATE");
}

void SqliteStorage::BeforeCommit(SqlConnection&, ChangeSet) {}

void SqliteStorage::AfterCommit(ChangeSet changes) {
    NotifyListeners(changes);
}

}  // namespace frogjump::server
