/*
 * Opens the SQLite world of a data folder, telling a known world from a fresh one by whether the
 * identity file exists. That is asked once, before anything is created, and the answer decides
 * whether a missing, empty or table-less database is refused or made anew. Presence, file modes
 * and contents are dealt with in that order before the storage is constructed. The identity file
 * is written last, so an opening that fails earlier leaves an unknown folder unknown.
 */
#include "server/storage/SqliteWorld.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "server/Log.h"
#include "server/storage/SqliteCheck.h"
#include "server/storage/SqliteCopy.h"
#include "server/storage/SqliteStorage.h"

namespace frogjump::server {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms OWNER_READ_WRITE = fs::perms::owner_read | fs::perms::owner_write;

// Moving the identity file away is what makes a folder count as fresh: OpenSqliteWorld then
// creates a missing database instead of refusing it.
std::string RestoreAdvice(const fs::path& dataDir) {
    return fmt::format(
        "restore it from a backup (frogjump-server admin --data {} restore --from FILE) with the "
        "server stopped; to start a fresh world there instead, move {} away",
        dataDir.string(), WorldIdentityFileIn(dataDir).string());
}

// Appends to the file name itself, where operator/ would start a new component: "world.db" with
// "-wal" gives "world.db-wal", not "world.db/-wal".
fs::path WithSuffix(fs::path path, std::string_view suffix) {
    path += suffix;
    return path;
}

// Files that an earlier version, or SQLite under a wide umask, made readable by others.
void MakePrivate(const fs::path& database) {
    for (const fs::path& file :
         {database, WithSuffix(database, "-wal"), WithSuffix(database, "-shm")}) {
        // The log and index files need not exist, and fs::permissions throws for a missing file.
        if (fs::exists(file)) {
            fs::permissions(file, OWNER_READ_WRITE, fs::perm_options::replace);
        }
    }
}

std::string NewWorldId() {
    std::random_device random;
    std::array<std::uint32_t, 4> words;
    for (std::uint32_t& word : words) {
        word = random();
    }
    // Each word is padded to eight hex digits, so the id has 32 characters whatever the values:
    // 0x1f becomes 0000001f.
    return fmt::format("{:08x}{:08x}{:08x}{:08x}", words[0], words[1], words[2], words[3]);
}

// Closes the descriptor on success and on failure alike, so the caller must not use it afterwards.
// A write that takes only part of the text counts as a failure.
void WriteFully(int descriptor, const std::string& text, const fs::path& path) {
    if (write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        fsync(descriptor) != 0) {
        // Kept before close, which may overwrite errno.
        int error = errno;
        close(descriptor);
        throw StorageError("cannot write " + path.string() + ": " + std::strerror(error));
    }
    close(descriptor);
}

// Written whole or not at all: beside it first, then renamed over.
void WriteIdentity(const fs::path& dataDir, const fs::path& database) {
    fs::path identity = WorldIdentityFileIn(dataDir);
    fs::path partial = WithSuffix(identity, ".partial");
    std::error_code ignored;
    // O_EXCL below refuses an existing file, so a partial one left by an interrupted start has to
    // go first. If the removal fails, open reports it.
    fs::remove(partial, ignored);
    int descriptor = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw StorageError("cannot create " + partial.string() + ": " + std::strerror(errno));
    }
    WriteFully(
        descriptor,
        fmt::format("frogjump world {}\ndatabase {}\n", NewWorldId(), database.filename().string()),
        partial);
    fs::rename(partial, identity);
    LogLine("a world was made in " + dataDir.string() + "; " + identity.string() + " remembers it");
}

// Throws unless the database of a folder that remembers its world still holds it.
void CheckKnownWorldIsThere(const fs::path& dataDir, const fs::path& database) {
    if (!fs::exists(database)) {
        throw StorageError(fmt::format("the world's database {} is missing: {}", database.string(),
                                       RestoreAdvice(dataDir)));
    }
    // SQLite takes a file of 0 bytes for a new, empty database, so it would open without
    // complaint. The size is asked only of a regular file.
    if (fs::is_regular_file(database) && fs::file_size(database) == 0) {
        throw StorageError(fmt::format("the world's database {} is empty (0 bytes): {}",
                                       database.string(), RestoreAdvice(dataDir)));
    }
}

void CheckDatabase(const fs::path& dataDir, const fs::path& database, bool known,
                   std::chrono::seconds checkLimit) {
    SqliteFileState state = InspectSqliteFile(database, checkLimit);
    if (!state.damage.empty()) {
        throw StorageError(fmt::format("the database {} is damaged ({}): {}", database.string(),
                                       state.damage, RestoreAdvice(dataDir)));
    }
    if (state.checkCutShort) {
        LogLine(
            fmt::format("the quick check of {} took longer than {} s and was cut short; "
                        "--quick-check-seconds sets how long it may take (0: none)",
                        database.string(), checkLimit.count()));
    }
    // A file without any table is a world that was never made: one made before identity
    // files were written has its tables.
    std::vector<std::string> missing = state.MissingTreeTables();
    // In an unknown folder a file with no tables passes, but one holding a single unrelated table
    // is refused, since its list is not empty while the tree's tables are missing.
    if (!missing.empty() && (known || !state.tables.empty())) {
        throw StorageError(fmt::format("the database {} lacks its table(s) {}: {}",
                                       database.string(), fmt::join(missing, ", "),
                                       RestoreAdvice(dataDir)));
    }
}

}  // namespace

// OpenSqliteWorld asks only whether this file exists, not what it says.
fs::path WorldIdentityFileIn(const fs::path& dataDir) {
    return dataDir / "world-id";
}

std::unique_ptr<Storage> OpenSqliteWorld(const fs::path& dataDir, const fs::path& database,
                                         std::chrono::seconds checkLimit) {
    bool known = fs::exists(WorldIdentityFileIn(dataDir));
    if (known) {
        CheckKnownWorldIsThere(dataDir, database);
    }
    // Reached with a missing file only in an unknown folder; a known one has thrown above.
    if (!fs::exists(database)) {
        CreatePrivateFile(database);
    }
    // Before the check opens it: SQLite gives the log and index files it makes the file's mode.
    MakePrivate(database);
    // An empty file has nothing to inspect, and a known world's empty file was refused already.
    if (fs::file_size(database) > 0) {
        CheckDatabase(dataDir, database, known, checkLimit);
    }
    auto storage = std::make_unique<SqliteStorage>(database.string());
    if (!known) {
        WriteIdentity(dataDir, database);
    }
    return storage;
}

}  // namespace frogjump::server
