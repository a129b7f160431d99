#include "server/storage/SqliteCopy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "server/storage/SqlConnection.h"
#include "server/storage/SqliteConnection.h"

namespace frogjump::server {
namespace {

namespace fs = std::filesystem;

// A server's commit holds the write lock for milliseconds; wait that long and more.
constexpr int BUSY_TIMEOUT_MS = 10000;

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Database Open(const fs::path& path, int flags) {
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    Database database(db, &sqlite3_close);
    if (result != SQLITE_OK) {
        throw StorageError("cannot open " + path.string() + ": " + SqliteErrorText(db));
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    return database;
}

void Backup(sqlite3* source, sqlite3* destination, const fs::path& from) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (backup == nullptr) {
        throw StorageError("cannot start the copy of " + from.string() + ": " +
                           SqliteErrorText(destination));
    }
    // All pages in one step: one read transaction, which writers in WAL mode do not disturb.
    // Stepping in pieces would start again after every write of the serving process.
    int step = sqlite3_backup_step(backup, -1);
    int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        throw StorageError("cannot copy " + from.string() + ": " + sqlite3_errstr(step) + ", " +
                           SqliteErrorText(destination));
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

void CreatePrivateFile(const fs::path& path) {
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw StorageError("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    close(descriptor);
}

std::uintmax_t CopySqliteDatabase(const fs::path& from, const fs::path& to) {
    if (!fs::is_regular_file(from)) {
        throw StorageError("there is no database at " + from.string());
    }
    fs::path partial = to;
    partial += ".partial";
    std::error_code ignored;
    fs::remove(partial, ignored);  // left by a copy that was interrupted
    try {
        CreatePrivateFile(partial);
        Database source = Open(from, SQLITE_OPEN_READONLY);
        {
            Database destination = Open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Backup(source.get(), destination.get(), from);
            // A copy is one file: no write-ahead log beside it.
            sqlite3_exec(destination.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr,
                         nullptr);
        }
        fs::rename(partial, to);
    } catch (...) {
        fs::remove(partial, ignored);
        throw;
    }
    SyncFolderOf(to);
    return fs::file_size(to);
}

}  // namespace frogjump::server
