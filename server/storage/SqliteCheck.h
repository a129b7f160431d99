#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace frogjump::server {

// What a look at a SQLite file found before it is served or restored.
struct SqliteFileState {
    // The first fault SQLite's quick check found; empty when none was found or none was run.
    std::string damage;
    // The quick check ran out of time before it was done.
    bool checkCutShort = false;
    std::vector<std::string> tables;

    // The tables of the tree that the file lacks.
    std::vector<std::string> MissingTreeTables() const;
};

// Opens the file as it is (never creates it) and runs SQLite's quick check for up to `checkLimit`
// (zero: no check). Throws StorageError when it is no SQLite database or cannot be read.
SqliteFileState InspectSqliteFile(const std::filesystem::path& path,
                                  std::chrono::seconds checkLimit);

// Throws StorageError unless `path` is an intact SQLite database with the tables of the tree.
void CheckTreeDatabase(const std::filesystem::path& path);

}  // namespace frogjump::server
