#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "server/http/WatchHub.h"
#include "server/storage/SqliteStorage.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server {
namespace {

using testing::TempDir;

// The storage notes every commit's changes from its writer thread. While a read of changes is
// due (at most one each event interval), a commit's changes wait for that read instead of
// waking the watchers' thread: on a busy server that thread would otherwise run for every commit
// and take the writer's CPU from it.
TEST(WatchHubTest, CommitsWhileAReadIsDueWakeNoHandler) {
    TempDir data;
    SqliteStorage storage((data.Path() / "tree.sqlite").string());
    boost::asio::io_context io;
    WatchHub hub(io, storage, WatchLimits{});  // a read at most once a second
    io.poll();                                 // the hub's own start
    std::size_t handlers = 0;
    constexpr int COMMITS = 200;
    for (int commit = 0; commit < COMMITS; ++commit) {
        hub.OnChanged(commit % 2 == 0 ? TOTAL_SECONDS_NODE : CONTRIBUTIONS_NODE);
        handlers += io.poll();
    }
    // The first change of each lane (the counter's, the others') is read at once; the rest wait
    // for the reads at the interval's end.
    EXPECT_LE(handlers, 6u);
    hub.Close();
    io.run();
}

}  // namespace
}  // namespace frogjump::server
