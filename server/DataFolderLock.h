#pragma once

#include <filesystem>
#include <optional>

namespace frogjump::server {

// A lock on the file "server.lock" in a data folder. Every server holds it shared while it
// runs; a restore, which replaces the database under the server's feet, holds it exclusively.
class DataFolderLock {
  public:
    enum class Kind { Shared, Exclusive };

    // nullopt when the other kind is held; throws std::runtime_error when the lock file cannot
    // be opened.
    static std::optional<DataFolderLock> TryTake(const std::filesystem::path& dataDir, Kind kind);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&&) = delete;
    ~DataFolderLock();

  private:
    explicit DataFolderLock(int descriptor) : _descriptor(descriptor) {}

    int _descriptor;
};

}  // namespace frogjump::server
