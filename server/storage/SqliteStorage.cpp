#include "server/storage/SqliteStorage.h"

#include "server/Metrics.h"
#include "server/storage/SqliteConnection.h"
#include "server/storage/SqliteGroup.h"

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

// nullopt when the run was rolled back and must run one by one: a write went to a row that
// was not fetched, or SQLite refused one of the group's statements, which one by one fails
// only its own call.
std::optional<ChangeSet> SqliteStorage::RunTogether(const std::vector<PendingWrite>& batch,
                                                    const std::vector<std::size_t>& which,
                                                    const KeyRecorder& keys,
                                                    std::vector<WriteOutcome>& outcomes) {
    SqlConnection& sql = Writer();
    std::string failure;
    try {
        BeginWrite(sql);
        SqlTree tree(sql);
        GroupCache group(FetchGroupRows(tree, sql, keys));
        std::vector<WriteOutcome> ran;
        ran.reserve(which.size());
        for (std::size_t i : which) {
            ran.push_back(group.Run(batch[i].write));
        }
        WriteGroupChanges(tree, group);
        sql.Query("COMMIT");
        for (std::size_t k = 0; k < which.size(); ++k) {
            outcomes[which[k]] = std::move(ran[k]);
        }
        Metrics::Shared().CountCommit(which.size());
        return group.Changes();
    } catch (const std::runtime_error& error) {  // GroupMiss or StorageError
        failure = error.what();
    }
    // When BEGIN or COMMIT failed, there is nothing to roll back and the writes fail.
    return RollBackTogether(which, failure, outcomes);
}

}  // namespace frogjump::server
