#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "server/storage/Storage.h"

namespace frogjump::server {

// The file beside a data folder's database that says a world was made there. With it, a
// database gone missing, emptied or stripped of its tables is refused rather than taken for a
// fresh world.
std::filesystem::path WorldIdentityFileIn(const std::filesystem::path& dataDir);

// Opens the SQLite world in `database` (a file of `dataDir`) after SQLite's quick check of it,
// which may take up to `checkLimit` (zero: none; a check cut short is logged and the file
// served). A fresh folder gets its world and identity file; a database of a folder without one
// (made before identity files) gets one. The database and its log and index files are made
// private to their owner. Throws StorageError, naming the file and what to do, for a world
// whose database is missing, empty, damaged or without its tables.
std::unique_ptr<Storage> OpenSqliteWorld(const std::filesystem::path& dataDir,
                                         const std::filesystem::path& database,
                                         std::chrono::seconds checkLimit);

}  // namespace frogjump::server
