#include "server/storage/SqliteStorage.h"

#include <numeric>
#include <utility>

#include "server/storage/SqliteConnection.h"

namespace frogjump::server {
namespace {

// Moves only when another connection (an operator command) commits.
std::int64_t DataVersion(SqlConnection& connection) {
    return connection.Query("PRAGMA data_version", {}).at(0).Int(0);
}

}  // namespace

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
    // One transaction: a file is either as it was or wholly as this version keeps it.
    connection.Query("BEGIN IMMEDIATE");
    // SQLite compares text by its bytes unless told otherwise.
    connection.ExecuteScript(SqlTree::Schema("INTEGER PRIMARY KEY", "TEXT"));
    if (connection
            .Query("SELECT count(*) FROM pragma_table_info('sessions') "
                   "WHERE name = 'display_name'")
            .at(0)
            .Int(0) != 0) {
        connection.ExecuteScript(SqlTree::AccountsFromSessions());
    }
    connection.Query("COMMIT");
}

void SqliteStorage::BeginWrite(SqlConnection& connection) {
    // IMMEDIATE takes the write lock now, so no statement inside can fail for want of it.
    connection.Query("BEGIN IMMEDIATE");
}

void SqliteStorage::BeforeCommit(SqlConnection&, ChangeSet) {}

void SqliteStorage::AfterCommit(ChangeSet changes) {
    NotifyListeners(changes);
}

// Calls are mostly refused before they write (a spent allowance, an overflow), so a group runs
// without a savepoint per call, which costs two statements per call and SQLite's record of
// what each would undo. When a call fails after it wrote (its session ended meanwhile, a
// statement refused), the group is rolled back and run again one call per savepoint, so that
// the failure is undone alone.
ChangeSet SqliteStorage::RunGroup(const std::vector<PendingWrite>& batch,
                                  std::vector<WriteOutcome>& outcomes) {
    std::optional<ChangeSet> changes = RunWithoutSavepoints(batch, outcomes);
    return changes ? *changes : SqlStorage::RunGroup(batch, outcomes);
}

// The outcome of a write run without a savepoint of its own; nullopt when it failed after
// sending a change, which only rolling the whole group back undoes. A failure of the database
// itself may have ended the transaction, so it is left to the caller.
std::optional<WriteOutcome> SqliteStorage::RunUnguarded(SqlTree& tree, const WriteFunction& write) {
    SqlTree::Mark before = tree.Marked();
    try {
        return write(tree);
    } catch (const StorageError&) {
        throw;
    } catch (const std::exception& error) {
        if (tree.WroteSince(before)) {
            return std::nullopt;
        }
        tree.ReturnTo(std::move(before));
        return FailureOf(error);
    }
}

// nullopt when the group was rolled back to run again. The rows kept from the groups before
// hold once the write lock is taken, unless another connection committed since.
std::optional<ChangeSet> SqliteStorage::RunWithoutSavepoints(const std::vector<PendingWrite>& batch,
                                                             std::vector<WriteOutcome>& outcomes) {
    std::optional<CachedSqlTree> tree;
    std::vector<WriteOutcome> ran;
    ran.reserve(batch.size());
    try {
        BeginWrite(Writer());
        _groupDataVersion = DataVersion(Writer());
        _rows.KeepWhile(*_groupDataVersion);
        tree.emplace(Writer(), _rows);
        for (const PendingWrite& pending : batch) {
            std::optional<WriteOutcome> outcome = RunUnguarded(*tree, pending.write);
            if (!outcome) {
                RollBackGroup();
                return std::nullopt;
            }
            ran.push_back(std::move(*outcome));
        }
    } catch (const StorageError&) {
        RollBackGroup();
        return std::nullopt;
    }
    try {
        ChangeSet changes = CommitGroup(*tree, batch.size());
        tree->KeepNamedValues();
        outcomes = std::move(ran);
        return changes;
    } catch (const StorageError& error) {
        _rows.Clear();
        std::vector<std::size_t> all(batch.size());
        std::iota(all.begin(), all.end(), 0);
        return FailGroup(error, all, outcomes);
    }
}

// The group run again after it, one call per savepoint, keeps no rows: the next group reads
// them afresh.
void SqliteStorage::RollBackGroup() {
    _rows.Clear();
    RollBackWriter();
}

void SqliteStorage::LookForForeignChanges(SqlConnection& connection) {
    // Just after a group, the version it saw holding the write lock serves: a commit of another
    // connection since is seen by the next group or the next look while idle.
    std::int64_t version = _groupDataVersion ? *std::exchange(_groupDataVersion, std::nullopt)
                                             : DataVersion(connection);
    if (_dataVersion && *_dataVersion != version) {
        NotifyListeners(ALL_NODES);
    }
    _dataVersion = version;
}

// Another process's commit is seen no later than the next read that asks, so that an operator's
// change is never hidden behind a kept answer; this process's own commits move the version too,
// which costs only an early refresh.
bool SqliteStorage::HeardOfForeignChanges() {
    std::lock_guard lock(_watchMutex);
    try {
        if (!_watch || !_watch->Healthy()) {
            _watch = Connect();
            _watchVersion.reset();
        }
        std::int64_t version = DataVersion(*_watch);
        if (_watchVersion != version) {
            MoveGenerations(ALL_NODES);
            _watchVersion = version;
        }
        return true;
    } catch (const StorageError&) {
        _watch.reset();
        return false;
    }
}

}  // namespace frogjump::server
