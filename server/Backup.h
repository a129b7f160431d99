#pragma once

#include <filesystem>
#include <string>

namespace frogjump::server {

// The operator's backup of a data folder's SQLite database, taken while the server serves.
// Returns what was done, for the operator; throws StorageError or std::runtime_error.
std::string BackupDataFolder(const std::filesystem::path& dataDir,
                             const std::filesystem::path& backupFile);

// Puts a backup in place of the data folder's database, which no server may be using; the
// database it replaces is kept beside it as "frogjump.sqlite.before-restore". Returns what was
// done; throws StorageError or std::runtime_error, leaving the folder as it was.
std::string RestoreDataFolder(const std::filesystem::path& dataDir,
                              const std::filesystem::path& backupFile);

}  // namespace frogjump::server
