#pragma once

#include <cstdint>
#include <filesystem>

namespace frogjump::server {

// Copies the SQLite database at `from` into the file `to` with SQLite's online backup: one
// read transaction, so the copy is consistent while servers go on writing to `from`, and holds
// every write committed before it began; only its owner may read it. The copy is made beside `to`
// and renamed over it, so a failed copy leaves `to` as it was. Returns the bytes copied; throws
// StorageError.
std::uintmax_t CopySqliteDatabase(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

// Makes an empty file that only its owner may read and write; SQLite then gives its log and
// index files the same mode. Throws StorageError, also when the file exists.
void CreatePrivateFile(const std::filesystem::path& path);

}  // namespace frogjump::server
