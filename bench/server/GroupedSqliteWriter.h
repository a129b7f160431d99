#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <vector>

namespace frogjump::bench {

struct GroupedWriterResult {
    long calls = 0;
    double seconds = 0;
    double cpuSeconds = 0;  // of the writer's thread, waits for the disk left out

    double CallsPerSecond() const { return static_cast<double>(calls) / seconds; }
};

// The anchor of the SQLite load: a plain writer on one thread, pinned to `cpus` (all of this
// process's when empty), that runs the statements of a "contribute" call for `players`
// players in turn, `callsPerCommit` calls per transaction, on a database file the server
// creates in `dataDir`, with the server's journal and sync settings.
GroupedWriterResult RunGroupedSqliteWriter(const std::filesystem::path& dataDir,
                                           const std::vector<int>& cpus, int players,
                                           int callsPerCommit, std::chrono::seconds duration,
                                           const std::atomic<bool>& stop);

}  // namespace frogjump::bench
