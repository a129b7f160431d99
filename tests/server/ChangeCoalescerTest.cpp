#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "server/http/ChangeCoalescer.h"

namespace frogjump::server {
namespace {

using Clock = ChangeCoalescer::Clock;
using std::chrono::milliseconds;

struct Change {
    int atMs;
    ChangeSet nodes;
};

struct Read {
    int atMs;
    ChangeSet nodes;
    bool operator==(const Read&) const = default;
};

// Plays `changes` through a coalescer as the hub does, on a stepped clock: a read is made when
// its time comes, before a change of the same moment is noted, and its events are sent at once.
std::vector<Read> Play(int windowMs, const std::vector<Change>& changes) {
    ChangeCoalescer coalescer{milliseconds(windowMs)};
    const Clock::time_point start{};
    const Clock::time_point never = Clock::time_point::max();
    Clock::time_point due = never;
    std::vector<Read> reads;
    auto runUntil = [&](Clock::time_point now) {
        if (due != never && due <= now) {
            std::optional<ChangeSet> read = coalescer.Take(due);
            ASSERT_TRUE(read) << "nothing is being sent";
            reads.push_back({static_cast<int>((due - start) / milliseconds(1)), *read});
            EXPECT_FALSE(coalescer.Sent(due));
            due = never;
        }
    };
    for (const Change& change : changes) {
        Clock::time_point now = start + milliseconds(change.atMs);
        runUntil(now);
        if (auto at = coalescer.Add(change.nodes, now)) {
            EXPECT_EQ(due, never) << "a second read was asked for at " << change.atMs;
            due = *at;
        }
        runUntil(now);
    }
    runUntil(never);
    return reads;
}

struct CoalesceCase {
    const char* what;
    int windowMs;
    std::vector<Change> changes;
    std::vector<Read> reads;
};

TEST(ChangeCoalescerTest, ReadsAtMostOncePerWindowAndAlwaysReadsTheLastChange) {
    std::vector<Change> burst;
    for (int at = 0; at < 1000; at += 10) {
        burst.push_back({at, 1u << (at / 10 % 3)});
    }
    const std::vector<CoalesceCase> cases = {
        {"one change is read at once", 250, {{40, 1}}, {{40, 1}}},
        {"after a quiet spell, at once again", 250, {{0, 1}, {900, 2}}, {{0, 1}, {900, 2}}},
        {"changes within the window wait for its end, together",
         250,
         {{0, 1}, {100, 2}, {200, 4}},
         {{0, 1}, {250, 6}}},
        {"a change right at the window's end opens the next one",
         250,
         {{0, 1}, {250, 2}, {260, 4}},
         {{0, 1}, {250, 2}, {500, 4}}},
        {"a burst of a hundred changes takes five reads, the last after its end",
         250,
         burst,
         {{0, 1}, {250, 7}, {500, 7}, {750, 7}, {1000, 7}}},
        {"a window of 1 ms reads each change",
         1,
         {{0, 1}, {5, 2}, {6, 4}},
         {{0, 1}, {5, 2}, {6, 4}}},
    };
    for (const CoalesceCase& row : cases) {
        EXPECT_EQ(Play(row.windowMs, row.changes), row.reads) << row.what;
    }
}

// Sending the events of one read to every watcher may take longer than a window on a busy
// server: the next read then waits for it, and takes all the changes that came meanwhile.
TEST(ChangeCoalescerTest, AReadThatFallsDueWhileEventsAreSentWaitsForThem) {
    ChangeCoalescer coalescer{milliseconds(100)};
    const Clock::time_point start{};
    auto at = [&](int ms) { return start + milliseconds(ms); };
    ASSERT_EQ(coalescer.Add(1, at(0)), at(0));
    ASSERT_EQ(coalescer.Take(at(0)), ChangeSet{1});
    // The sending of that read's events lasts until 350 ms.
    EXPECT_EQ(coalescer.Add(2, at(10)), at(100));
    EXPECT_EQ(coalescer.Take(at(100)), std::nullopt);
    EXPECT_EQ(coalescer.Add(4, at(200)), std::nullopt) << "a read is due already";
    EXPECT_EQ(coalescer.Sent(at(350)), ChangeSet{6});
    // That read's events go out at once; the next window starts with the read.
    EXPECT_EQ(coalescer.Sent(at(350)), std::nullopt);
    EXPECT_EQ(coalescer.Add(8, at(370)), at(450));
    EXPECT_EQ(coalescer.Take(at(450)), ChangeSet{8});
}

}  // namespace
}  // namespace frogjump::server
