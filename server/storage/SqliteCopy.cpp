/*
 * Makes a consistent one-file copy of a live database, and checks that a file is an intact
 * database of this server. A copy goes through a temporary file: the pages are copied into it, its
 * connection is closed, and only then does a rename put it in place and a folder sync follow. Both
 * jobs open their own connections, share no state and report SQLite's failures as StorageError.
 */
#include "server/storage/SqliteCopy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <memory>

#include "server/storage/SqlConnection.h"

namespace frogjump::server {
namespace {

namespace fs = std::filesystem;

// A server's commit holds the write lock for milliseconds; wait that long and more.
constexpr int BUSY_TIMEOUT_MS = 10000;

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Database Open(const fs::path& path, int flags) {
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // Owned before the result is looked at, since SQLite mostly hands out a handle even when
    // opening fails, and that must be closed too.
    Database database(db, &sqlite3_close);
    if (result != SQLITE_OK) {
        throw StorageError("cannot open " + path.string() + ": " +
                           (db ? sqlite3_errmsg(db) : "out of memory"));
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    return database;
}

void Backup(sqlite3* source, sqlite3* destination, const fs::path& from) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (backup == nullptr) {
        throw StorageError("cannot start the copy of " + from.string() + ": " +
                           sqlite3_errmsg(destination));
    }
    // All pages in one step: one read transaction, which writers in WAL mode do not disturb.
    // Stepping in pieces would start again after every write of the serving process.
    int step = sqlite3_backup_step(backup, -1);
    // Finish frees the backup whatever the step gave, so it runs before the check. Both results
    // count: after a step that ended in SQLITE_BUSY, finish still returns SQLITE_OK.
    int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        throw StorageError("cannot copy " + from.string() + ": " + sqlite3_errstr(step) + ", " +
                           sqlite3_errmsg(destination));
    }
}

// A rename changes the folder, not the file, so the folder is what has to be synced for the new
// name to outlast a power cut.
void SyncFolderOf(const fs::path& path) {
    int folder = open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

}  // namespace

std::uintmax_t CopySqliteDatabase(const fs::path& from, const fs::path& to) {
    if (!fs::is_regular_file(from)) {
        throw StorageError("there is no database at " + from.string());
    }
    fs::path partial = to;
    // Appended to the whole name, so "tree.db" gives "tree.db.partial" in the same folder, where a
    // rename replaces `to` in one step.
    partial += ".partial";
    std::error_code ignored;
    fs::remove(partial, ignored);  // left by a copy that was interrupted
    try {
        Database source = Open(from, SQLITE_OPEN_READONLY);
        {
            Database destination = Open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Backup(source.get(), destination.get(), from);
            // A copy is one file: no write-ahead log beside it.
            sqlite3_exec(destination.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr,
                         nullptr);
        }
        // The inner scope has closed the destination by now, so no connection holds the file while
        // it is renamed.
        fs::rename(partial, to);
    } catch (...) {
        fs::remove(partial, ignored);
        throw;
    }
    SyncFolderOf(to);
    return fs::file_size(to);
}

void CheckTreeDatabase(const fs::path& path) {
    if (!fs::is_regular_file(path)) {
        throw StorageError("there is no file " + path.string());
    }
    Database database = Open(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* statement = nullptr;
    // quick_check gives the single row "ok" or a row per problem; the subquery takes the first, so
    // one step answers both questions.
    const char* sql =
        "SELECT (SELECT quick_check FROM pragma_quick_check), "
        "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('meta', 'players'))";
    if (sqlite3_prepare_v2(database.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
        throw StorageError(path.string() +
                           " is not a SQLite database: " + sqlite3_errmsg(database.get()));
    }
    // Declared after the connection, so the statement is finalized first; sqlite3_close refuses
    // while one is open.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> finalize(statement,
                                                                        &sqlite3_finalize);
    if (sqlite3_step(statement) != SQLITE_ROW) {
        throw StorageError(path.string() + " cannot be read: " + sqlite3_errmsg(database.get()));
    }
    auto check = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    if (check == nullptr || std::string_view(check) != "ok") {
        throw StorageError(path.string() + " is damaged: " + (check ? check : "no answer"));
    }
    // Both tables must be there: a file with `meta` but no `players` counts 1 and is refused.
    if (sqlite3_column_int(statement, 1) != 2) {
        throw StorageError(path.string() + " is not a frogjump database");
    }
}

}  // namespace frogjump::server
