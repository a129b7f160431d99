/*
 * Owns an flock on a file in the data folder. TryTake never waits for the lock, and closing the
 * descriptor in the destructor releases it; the file stays behind, as only the lock on it counts.
 */
#include "server/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace frogjump::server {

std::optional<DataFolderLock> DataFolderLock::TryTake(const std::filesystem::path& dataDir,
                                                      Kind kind) {
    std::filesystem::path path = dataDir / "server.lock";
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
    // lock on.
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    int operation = (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (flock(descriptor, operation) != 0) {
        // Saved first, because close may change errno.
        int error = errno;
        close(descriptor);
        if (error == EWOULDBLOCK) {
            return std::nullopt;
        }
        throw std::runtime_error("cannot lock " + path.string() + ": " + std::strerror(error));
    }
    return DataFolderLock(descriptor);
}

// The -1 left behind stops the moved-from object from closing the new owner's descriptor.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : _descriptor(std::exchange(other._descriptor, -1)) {}

DataFolderLock::~DataFolderLock() {
    if (_descriptor >= 0) {
        close(_descriptor);
    }
}

}  // namespace frogjump::server
