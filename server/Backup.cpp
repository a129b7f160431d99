/*
 * Copies a data folder's SQLite database out to a backup file, and puts such a backup back in the
 * database's place. The backup takes no folder lock, while the restore holds it exclusively and
 * swaps the database in only once a complete copy lies beside the old one.
 */
#include "server/Backup.h"

#include <fmt/format.h>

#include <stdexcept>

#include "server/DataFolderLock.h"
#include "server/Server.h"
#include "server/storage/SqliteCheck.h"
#include "server/storage/SqliteCopy.h"

namespace frogjump::server {
namespace {

namespace fs = std::filesystem;

fs::path WithSuffix(fs::path path, std::string_view suffix) {
    path += suffix;
    return path;
}

}  // namespace

std::string BackupDataFolder(const fs::path& dataDir, const fs::path& backupFile) {
    fs::path database = SqliteFileIn(dataDir);
    std::uintmax_t bytes = CopySqliteDatabase(database, backupFile);
    return fmt::format("backed up {} to {} ({} bytes)", database.string(), backupFile.string(),
                       bytes);
}

std::string RestoreDataFolder(const fs::path& dataDir, const fs::path& backupFile) {
    // Checked before the folder is made or locked, so a backup that fails the check leaves no
    // trace there.
    CheckTreeDatabase(backupFile);
    MakeDataDir(dataDir);
    auto lock = DataFolderLock::TryTake(dataDir, DataFolderLock::Kind::Exclusive);
    if (!lock) {
        throw std::runtime_error("a frogjump-server is running on " + dataDir.string() +
                                 ": stop it before the restore");
    }
    fs::path database = SqliteFileIn(dataDir);
    std::string kept;
    if (fs::exists(database)) {
        fs::path before = WithSuffix(database, ".before-restore");
        CopySqliteDatabase(database, before);
        kept = fmt::format("; the database it replaced is kept as {}", before.string());
    }
    // Copied under a second name in the same folder, so that the rename below stays within one
    // file system and a copy that throws leaves the old database in place.
    fs::path restoring = WithSuffix(database, ".restoring");
    CopySqliteDatabase(backupFile, restoring);
    // The old database's write-ahead log would be replayed into the restored one.
    fs::remove(WithSuffix(database, "-wal"));
    fs::remove(WithSuffix(database, "-shm"));
    fs::rename(restoring, database);
    return fmt::format("restored {} into {}{}", backupFile.string(), database.string(), kept);
}

}  // namespace frogjump::server
