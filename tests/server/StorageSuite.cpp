/*
 * Tests written against the Storage interface alone, so the same expectations run on each backend
 * the suite is instantiated with. A write is a function queued with Storage::Write and answered
 * through a callback with a value or a CallError; reads go through tree paths, or through the
 * reader for rows the tree does not show. Many tests depend on grouping: HoldWriter blocks the
 * writer, further writes queue up behind it, and opening the gate lets them run together, where a
 * refused write must leave nothing behind for its neighbours. The backends' own tests use
 * HoldWriter and ContributeCall too.
 */
#include "tests/server/StorageSuite.h"

#include <fmt/format.h>

#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "protocol/Paths.h"
#include "server/Admin.h"
#include "server/EarningAllowance.h"
#include "server/Functions.h"
#include "server/IdempotencyKeys.h"
#include "server/TreeReads.h"
#include "server/auth/Sessions.h"
#include "server/storage/KeyRecorder.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;
using protocol::Status;

// Storage::Read runs the callback before it returns, so the value is set by then. An absent node
// gives null, and a CallError thrown while reading reaches the test.
Json Read(Storage& storage, const std::string& target) {
    Json value;
    storage.Read([&](TreeReader& reader) { value = ReadTree(reader, ParseTreeQuery(target)); });
    return value;
}

SharedSession Caller(const std::string& uid) {
    return std::make_shared<const CallerRecord>(
        CallerRecord{{uid, 0}, "Name " + uid, "http://p/" + uid});
}

// Runs one function as a client's call at the fixed time 1000 and waits for its answer; a refusal
// comes out as a thrown CallError.
Json Call(Storage& storage, const std::string& function, const Json& data, const std::string& uid) {
    return WriteAndWait(storage, PrepareCall(function, data, Caller(uid), 1000));
}

// Writes the row directly, past the checks and the allowance of a call, so a test can start from
// any balance and contribution.
void PutPlayer(Storage& storage, const PlayerRecord& player) {
    WriteAndWait(storage, [player](TreeWriter& writer) {
        writer.PutPlayer(player);
        return Json();
    });
}

// Ranked reads answer a list of key and value pairs, whose order is what the tests compare; a tree
// object would not keep it.
std::vector<std::string> KeysOf(const Json& list) {
    std::vector<std::string> keys;
    for (const Json& child : list) {
        keys.push_back(child.at("key"));
    }
    return keys;
}

}  // namespace

// Queues a write that blocks the writer until the returned promise is set, so that what is queued
// meanwhile waits behind it. Set the promise before waiting for any of those answers, or the test
// hangs. Dropping it unset also lets the writer go on, since a destroyed promise makes its future
// ready.
std::promise<void> HoldWriter(Storage& storage) {
    std::promise<void> open;
    // The future is shared because the function may run more than once, and a shared future can be
    // copied along and waited on each time.
    storage.Write(
        [gate = open.get_future().share()](TreeWriter& writer) {
            // Not while a storage learns the rows it reads, on the thread that queues it.
            if (dynamic_cast<KeyRecorder*>(&writer) == nullptr) {
                // Waiting in that trial run would block the test's own thread inside Write, before
                // it ever held the promise that opens the gate.
                gate.wait();
            }
            return Json();
        },
        [](WriteOutcome) {});
    return open;
}

void StorageSuite::SetUp() {
    _home = GetParam().makeHome();
    _storage = _home->Open();
}

// The old storage is closed and destroyed before the new one opens, so what is read afterwards
// comes from what the home kept and not from the old object's memory.
void StorageSuite::Reopen() {
    _storage->Close();
    _storage.reset();
    _storage = _home->Open();
}

// Absent children, children of absent nodes and names the tree does not have all read as null;
// none of them is an error.
TEST_P(StorageSuite, EmptyTreeReadsNullEverywhere) {
    for (const char* path : {"/", "/version", "/news", "/totalSeconds", "/users", "/users/nobody",
                             "/users/nobody/balance", "/contributions",
                             "/contributions/0000000000000001", "/messages", "/elsewhere"}) {
        EXPECT_TRUE(Read(*_storage, path).is_null()) << path;
    }
}

TEST_P(StorageSuite, ContributeAddsToCounterAndPlayerAndRecordsTheGift) {
    Call(*_storage, "updateBalance", {{"value", 40}, {"testUid", "ann"}}, "ann");
    // A contribution answers the shared counter as it stands after it: 25, then 25 + 5 = 30.
    EXPECT_EQ(Call(*_storage, "contribute", {{"value", 25}, {"testUid", "ann"}}, "ann"), 25);
    EXPECT_EQ(Call(*_storage, "contribute", {{"value", 5}, {"testUid", "ann"}}, "ann"), 30);

    EXPECT_EQ(Read(*_storage, "/totalSeconds"), 30);
    // The balance is expected to be 0, not the 40 - 30 = 10 that plain subtraction would leave.
    EXPECT_EQ(Read(*_storage, "/users/ann"), (Json{{"displayName", "Name ann"},
                                                   {"avatarUrl", "http://p/ann"},
                                                   {"balance", 0},
                                                   {"contribution", 30}}));
    Json gifts = Read(*_storage, "/contributions");
    ASSERT_EQ(gifts.size(), 2u);
    // The first child is the earlier gift, so the keys must sort in the order the gifts were made.
    // The time 1000 is the one Call() passes.
    EXPECT_EQ(gifts.begin().value(), (Json{{"uid", "ann"}, {"contribution", 25}, {"at", 1000}}));
}

// An operator's new total replaces everything the calls added before it.
TEST_P(StorageSuite, CounterSetOutrightReplacesWhatCallsAdded) {
    Call(*_storage, "contribute", {{"value", 5}, {"testUid", "ann"}}, "ann");
    WriteAndWait(*_storage, [](TreeWriter& writer) {
        writer.PutMeta("totalSeconds", 100);
        return Json();
    });
    EXPECT_EQ(Read(*_storage, "/totalSeconds"), 100);
    // 100 + 1, not 106: the 5 given before the counter was set must not come back, neither in this
    // answer nor in the stored total.
    EXPECT_EQ(Call(*_storage, "contribute", {{"value", 1}, {"testUid", "ann"}}, "ann"), 101);
    EXPECT_EQ(Read(*_storage, "/totalSeconds"), 101);
}

TEST_P(StorageSuite, OverflowIsRefusedAndChangesNothing) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Leaves room for exactly one more second in the counter, and gives ann one gift, which is the
    // single contribution counted at the end.
    WriteAndWait(*_storage, [max](TreeWriter& writer) {
        writer.PutMeta("totalSeconds", max - 1);
        writer.AddContribution("ann", max - 1, 0);
        return Json();
    });
    try {
        // max - 1 + 2 is one past the largest 64-bit value. Bob has no earlier seconds, so it is
        // the shared counter that overflows, not his own contribution.
        Call(*_storage, "contribute", {{"value", 2}, {"testUid", "bob"}}, "bob");
        FAIL() << "the overflow was accepted";
    } catch (const protocol::CallError& error) {
        EXPECT_EQ(error.status, Status::InvalidArgument);
    }
    EXPECT_EQ(Read(*_storage, "/totalSeconds"), max - 1);
    // The refused call must leave no player and no gift either, not just an unchanged counter.
    EXPECT_TRUE(Read(*_storage, "/users/bob").is_null());
    EXPECT_EQ(Read(*_storage, "/contributions").size(), 1u);
}

// The writer is not held here, so the three writes may share a group or not; the result has to be
// the same both ways.
TEST_P(StorageSuite, FailedWriteIsUndoneWhileItsNeighboursCommit) {
    std::vector<std::future<WriteOutcome>> outcomes;
    for (int i = 0; i < 3; ++i) {
        // Shared because the callback outlives this turn of the loop and has to own the promise it
        // answers through.
        auto promise = std::make_shared<std::promise<WriteOutcome>>();
        outcomes.push_back(promise->get_future());
        _storage->Write(
            [i](TreeWriter& writer) -> Json {
                // The row is written before the refusal, so p1 is absent afterwards only if the
                // storage really undoes the write.
                writer.PutPlayer({fmt::format("p{}", i), "n", "a", i, 0});
                if (i == 1) {
                    throw protocol::CallError(Status::InvalidArgument, "refused");
                }
                return i;
            },
            [promise](WriteOutcome outcome) { promise->set_value(std::move(outcome)); });
    }
    EXPECT_EQ(std::get<Json>(outcomes[0].get()), 0);
    EXPECT_EQ(std::get<protocol::CallError>(outcomes[1].get()).status, Status::InvalidArgument);
    EXPECT_EQ(std::get<Json>(outcomes[2].get()), 2);
    EXPECT_FALSE(Read(*_storage, "/users/p0").is_null());
    EXPECT_TRUE(Read(*_storage, "/users/p1").is_null());
    EXPECT_FALSE(Read(*_storage, "/users/p2").is_null());
}

namespace {

// Queued while the writer is held, so that they run as one group.
std::vector<WriteOutcome> WriteTogether(Storage& storage, std::vector<WriteFunction> writes) {
    // The writer has to be held before the first write is queued; otherwise that one could run and
    // commit alone.
    std::promise<void> open = HoldWriter(storage);
    std::vector<std::future<WriteOutcome>> pending;
    for (WriteFunction& write : writes) {
        auto promise = std::make_shared<std::promise<WriteOutcome>>();
        pending.push_back(promise->get_future());
        storage.Write(std::move(write),
                      [promise](WriteOutcome outcome) { promise->set_value(std::move(outcome)); });
    }
    // Only now may the writer go on: opened earlier, the group could be split, and opened after
    // the gets below, they would never return.
    open.set_value();
    std::vector<WriteOutcome> outcomes;
    // Collected in the order the writes were given, so outcomes[i] belongs to writes[i].
    for (auto& outcome : pending) {
        outcomes.push_back(outcome.get());
    }
    return outcomes;
}

// A second session under a hash already stored is refused by the database itself, which gives the
// next test a failing statement without a trigger or a thrown error of its own.
WriteFunction PutSession(const std::string& tokenHash) {
    return [tokenHash](TreeWriter& writer) -> Json {
        writer.PutSession(tokenHash, *Caller("ann"));
        return tokenHash;
    };
}

}  // namespace

// Here a statement fails, not the function's own check, so the caller sees Internal instead of the
// InvalidArgument of a refused call.
TEST_P(StorageSuite, WriteTheDatabaseRefusesIsUndoneWhileItsNeighboursCommit) {
    // Committed in a group of its own first, so the clash below is with a stored row and not with
    // one of the same group.
    WriteAndWait(*_storage, PutSession("taken"));
    auto outcomes =
        WriteTogether(*_storage, {PutSession("first"), PutSession("taken"), PutSession("last")});
    EXPECT_EQ(std::get<Json>(outcomes[0]), "first");
    EXPECT_EQ(std::get<protocol::CallError>(outcomes[1]).status, Status::Internal);
    EXPECT_EQ(std::get<Json>(outcomes[2]), "last");
    // "taken" is still there from the write before the group; undoing its repetition must not
    // remove it.
    for (const char* tokenHash : {"first", "taken", "last"}) {
        _storage->Read(
            [&](TreeReader& reader) { EXPECT_TRUE(reader.Session(tokenHash)) << tokenHash; });
    }
}

// The counter set outright, and added to after reading it as a call does.
TEST_P(StorageSuite, UndoneWriteLeavesTheCounterItsNeighboursSee) {
    for (bool adding : {false, true}) {
        // Builds a write that sets the counter to the value or adds the value to what it reads.
        // With refuse set it throws only after writing, so there is something to undo.
        auto change = [adding](std::int64_t value, bool refuse) -> WriteFunction {
            return [adding, value, refuse](TreeWriter& writer) -> Json {
                std::int64_t base =
                    adding ? writer.Meta("totalSeconds").value_or(0).get<std::int64_t>() : 0;
                writer.PutMeta("totalSeconds", base + value);
                if (refuse) {
                    throw protocol::CallError(Status::InvalidArgument, "refused");
                }
                return base + value;
            };
        };
        // Each round starts from 0; otherwise the adding round would begin with what the first
        // round left.
        WriteAndWait(*_storage, [](TreeWriter& writer) {
            writer.PutMeta("totalSeconds", 0);
            return Json();
        });
        // The writes are 5, then 99 undone, then a read, then 1. The read must see 5; a leak would
        // show 99 when setting and 104 when adding. The last write then gives 1 when setting and 5
        // + 1 = 6 when adding.
        auto outcomes = WriteTogether(*_storage, {change(5, false), change(99, true),
                                                  [](TreeWriter& writer) -> Json {
                                                      return writer.Meta("totalSeconds").value();
                                                  },
                                                  change(1, false)});
        EXPECT_EQ(std::get<Json>(outcomes[2]), 5) << "adding " << adding;
        EXPECT_EQ(std::get<Json>(outcomes[3]), adding ? 6 : 1) << "adding " << adding;
        EXPECT_EQ(Read(*_storage, "/totalSeconds"), adding ? 6 : 1) << "adding " << adding;
    }
}

// A write undone after it read back a row it had changed leaves no trace of that read: the
// next write of the row after it is written whole.
TEST_P(StorageSuite, UndoneReadOfAChangedRowDoesNotShapeTheNextWriteOfIt) {
    // The stored contribution is 5, and both writes below put 6.
    PutPlayer(*_storage, {"ann", "a", "", 0, 5});
    auto outcomes =
        WriteTogether(*_storage, {[](TreeWriter& writer) -> Json {
                                      writer.PutPlayer({"ann", "a", "", 0, 6});
                                      writer.Player("ann");
                                      throw protocol::CallError(Status::InvalidArgument, "refused");
                                  },
                                  [](TreeWriter& writer) -> Json {
                                      // If the undone read of 6 were still remembered, this write
                                      // would look like no change and could be skipped, leaving
                                      // the stored 5.
                                      writer.PutPlayer({"ann", "a", "", 0, 6});
                                      return Json();
                                  }});
    EXPECT_EQ(std::get<protocol::CallError>(outcomes[0]).status, Status::InvalidArgument);
    EXPECT_EQ(Read(*_storage, "/users/ann/contribution"), 6);
}

// A row read back and written again with any set of its columns changed holds every change,
// and nothing else moves.
TEST_P(StorageSuite, PlayerWrittenAfterItsReadKeepsEachChangedColumn) {
    const PlayerRecord before{"ann", "a", "http://p/a", 1, 2};
    // Each of the four low bits stands for one column, so 0 to 15 covers every combination. For 5
    // the name becomes "Ann 5" and the balance 105, while picture and contribution stay as they
    // were.
    for (unsigned changed = 0; changed < 16; ++changed) {
        PlayerRecord after = before;
        if (changed & 1U)
            after.displayName = "Ann " + std::to_string(changed);
        if (changed & 2U)
            after.avatarUrl = "http://p/" + std::to_string(changed);
        if (changed & 4U)
            after.balance = 100 + changed;
        if (changed & 8U)
            after.contribution = 200 + changed;
        // Puts the same row back each round, so that changes from an earlier combination cannot
        // hide a column that was not written.
        PutPlayer(*_storage, before);
        WriteAndWait(*_storage, [&](TreeWriter& writer) {
            // The read has to come first and in the same write: a storage that writes only the
            // columns that differ needs the old row to compare with.
            writer.Player("ann");
            writer.PutPlayer(after);
            return Json();
        });
        Json stored = Read(*_storage, "/users/ann");
        EXPECT_EQ(stored.at("displayName"), after.displayName) << "changed " << changed;
        EXPECT_EQ(stored.at("avatarUrl"), after.avatarUrl) << "changed " << changed;
        EXPECT_EQ(stored.at("balance"), after.balance) << "changed " << changed;
        EXPECT_EQ(stored.at("contribution"), after.contribution) << "changed " << changed;
    }
}

namespace {

// Kept in one place because ContributeOnce needs the same data twice, for the call and for the key
// that is bound to it.
Json ContributeData(const std::string& uid, std::int64_t seconds) {
    return {{"value", seconds}, {"testUid", uid}};
}

}  // namespace

// Only prepares the call; nothing touches the storage until the returned function is passed to
// Write. That lets a test queue several behind a held writer.
WriteFunction ContributeCall(const std::string& uid, std::int64_t seconds, std::int64_t now) {
    return PrepareCall("contribute", ContributeData(uid, seconds), Caller(uid), now);
}

namespace {

// As the server queues a call made with an Idempotency-Key.
WriteFunction ContributeOnce(const std::string& uid, std::int64_t seconds, const std::string& key,
                             std::int64_t now) {
    // The key is passed with the player, the function's name and the data, so a repetition with
    // other seconds can be told from a true one.
    return IdempotencyKeys::Once(ContributeCall(uid, seconds, now), uid, key, "contribute",
                                 ContributeData(uid, seconds), now);
}

}  // namespace

// Calls of one player in one group each start from what the one before left; a refused one
// gives back the allowance it spent, so that the next can spend all that is left.
TEST_P(StorageSuite, CallsOfOnePlayerInAGroupEachSeeTheOneBefore) {
    constexpr std::int64_t CAPACITY = ALLOWANCE_CAPACITY_SECONDS;
    // The answers follow the counter: 1, 1 + 2 = 3, 3 + 3 = 6. Ann has then spent 4, so a full
    // CAPACITY is refused. CAPACITY - 4 fits exactly and gives CAPACITY + 2, and bob's last second
    // makes CAPACITY + 3.
    auto outcomes =
        WriteTogether(*_storage, {ContributeCall("ann", 1), ContributeCall("bob", 2),
                                  ContributeCall("ann", 3), ContributeCall("ann", CAPACITY),
                                  ContributeCall("ann", CAPACITY - 4), ContributeCall("bob", 1)});
    EXPECT_EQ(std::get<Json>(outcomes[0]), 1);
    EXPECT_EQ(std::get<Json>(outcomes[1]), 3);
    EXPECT_EQ(std::get<Json>(outcomes[2]), 6);
    EXPECT_EQ(std::get<protocol::CallError>(outcomes[3]).status, Status::PermissionDenied);
    EXPECT_EQ(std::get<Json>(outcomes[4]), CAPACITY + 2);
    EXPECT_EQ(std::get<Json>(outcomes[5]), CAPACITY + 3);
    EXPECT_EQ(Read(*_storage, "/totalSeconds"), CAPACITY + 3);
    EXPECT_EQ(Read(*_storage, "/users/ann/contribution"), CAPACITY);
    EXPECT_EQ(Read(*_storage, "/users/bob/contribution"), 3);
    std::vector<std::int64_t> amounts;
    for (const Json& gift : Read(*_storage, "/contributions")) {
        amounts.push_back(gift.at("contribution"));
    }
    // The gifts stand in the order they were made, and the refused call left none between them.
    EXPECT_EQ(amounts, (std::vector<std::int64_t>{1, 2, 3, CAPACITY - 4, 1}));
    // Ann spent 1 + 3 + (CAPACITY - 4), which is all of it. Had the refused call kept any
    // allowance, her last call would have been refused as well.
    _storage->Read(
        [](TreeReader& reader) { EXPECT_EQ(reader.Allowance("ann").value().milliseconds, 0); });
}

// A session ended by a call of the same group refuses the calls after it, and what they wrote
// before the check is undone; the calls before and after them still count.
TEST_P(StorageSuite, SessionEndedInTheGroupRefusesTheLaterCallsAndUndoesTheirWrites) {
    const std::string token = "ann's token";
    const auto session =
        std::make_shared<const CallerRecord>(CallerRecord{{"ann", 100}, "Ann", ""});
    WriteAndWait(*_storage, [&](TreeWriter& writer) {
        writer.PutSession(Sessions::HashOf(token), *session);
        return Json();
    });
    // Wraps a contribution in the session check, as a signed-in player's call; the same session
    // record serves both calls, before and after it ends.
    auto asAnn = [&](std::int64_t seconds) {
        return Sessions::Checked(ContributeCall("ann", seconds), Sessions::HashOf(token), session,
                                 1);
    };
    // Ann's 2 counts, the session ends, her 3 is refused, and bob's 4 gives 2 + 4 = 6. Were the
    // refused call's seconds still in the counter, bob would be answered 9.
    auto outcomes = WriteTogether(
        *_storage, {asAnn(2), Sessions::EndSession(token), asAnn(3), ContributeCall("bob", 4)});
    EXPECT_EQ(std::get<Json>(outcomes[0]), 2);
    EXPECT_EQ(std::get<protocol::CallError>(outcomes[2]).status, Status::Unauthenticated);
    EXPECT_EQ(std::get<Json>(outcomes[3]), 6);
    EXPECT_EQ(Read(*_storage, "/totalSeconds"), 6);
    EXPECT_EQ(Read(*_storage, "/users/ann/contribution"), 2);
    EXPECT_EQ(Read(*_storage, "/contributions").size(), 2u);
    _storage->Read([](TreeReader& reader) {
        // Only the 2 seconds that counted are gone from the allowance; the 3 of the refused call
        // were given back.
        EXPECT_EQ(reader.Allowance("ann").value().milliseconds,
                  (ALLOWANCE_CAPACITY_SECONDS - 2) * 1000);
    });
}

// A key repeated in the same group or a later one answers the first answer and writes nothing;
// the same key for other data is refused.
TEST_P(StorageSuite, RepeatedKeyCountsOnceWithinAGroupAndAcrossGroups) {
    const std::int64_t now = 1000;
    // The second call repeats the first one's key inside the group, before anything is committed.
    // Bob's answer of 5 + 1 = 6 shows that ann's 5 counted once; counted twice it would be 11.
    auto first = WriteTogether(
        *_storage, {ContributeOnce("ann", 5, "k", now), ContributeOnce("ann", 5, "k", now),
                    ContributeCall("bob", 1, now)});
    // Bob's new key counts and gives 7. Ann's repetition still answers her first 5, not the
    // current counter, and the same key with 6 seconds is refused as reused.
    auto later = WriteTogether(
        *_storage, {ContributeOnce("bob", 1, "b", now + 1), ContributeOnce("ann", 5, "k", now + 1),
                    ContributeOnce("ann", 6, "k", now + 1)});
    EXPECT_EQ(std::get<Json>(first[0]), 5);
    EXPECT_EQ(std::get<Json>(first[1]), 5);
    EXPECT_EQ(std::get<Json>(first[2]), 6);
    EXPECT_EQ(std::get<Json>(later[0]), 7);
    EXPECT_EQ(std::get<Json>(later[1]), 5);
    EXPECT_EQ(std::get<protocol::CallError>(later[2]).status, Status::KeyReused);
    EXPECT_EQ(Read(*_storage, "/totalSeconds"), 7);
    EXPECT_EQ(Read(*_storage, "/users/ann/contribution"), 5);
    // Ann's one gift and bob's two; neither the repetitions nor the refused call added any.
    EXPECT_EQ(Read(*_storage, "/contributions").size(), 3u);
}

TEST_P(StorageSuite, RankingIsAscendingWithTiesByKey) {
    PutPlayer(*_storage, {"carol", "c", "", 20, 1});
    PutPlayer(*_storage, {"ann", "a", "", 10, 3});
    PutPlayer(*_storage, {"bob", "b", "", 20, 2});
    PutPlayer(*_storage, {"dave", "d", "", 5, 4});

    // By balance: dave 5, ann 10, then bob and carol with 20 each, whom their keys put in order.
    // They were stored in another order, so the order of insertion would not pass.
    EXPECT_EQ(KeysOf(Read(*_storage, "/users?orderBy=balance&limitToLast=50")),
              (std::vector<std::string>{"dave", "ann", "bob", "carol"}));
    // limitToLast keeps the end of the ascending order and does not turn it round: bob still comes
    // before carol.
    EXPECT_EQ(KeysOf(Read(*_storage, "/users?orderBy=balance&limitToLast=2")),
              (std::vector<std::string>{"bob", "carol"}));
    EXPECT_EQ(KeysOf(Read(*_storage, "/users?orderBy=contribution&limitToFirst=2")),
              (std::vector<std::string>{"carol", "bob"}));
    Json top = Read(*_storage, "/users?orderBy=contribution&limitToLast=1");
    EXPECT_EQ(top[0].at("value").at("contribution"), 4);
}

TEST_P(StorageSuite, TiesFollowTheBytesOfTheKeysWhateverTheCollation) {
    for (const char* uid : {"a-1", "B", "a", "_z"}) {
        // All four share the balance 7, so the key alone decides the order.
        PutPlayer(*_storage, {uid, uid, "", 7, 0});
    }
    // Byte order: "B" (0x42) < "_z" (0x5F) < "a" < "a-1"; a language's order would differ.
    EXPECT_EQ(KeysOf(Read(*_storage, "/users?orderBy=balance&limitToLast=50")),
              (std::vector<std::string>{"B", "_z", "a", "a-1"}));
    // The limit cuts through the tie, so the choice of rows must follow byte order too, not only
    // the sorting of the rows chosen.
    EXPECT_EQ(KeysOf(Read(*_storage, "/users?orderBy=balance&limitToLast=2")),
              (std::vector<std::string>{"a", "a-1"}));
    EXPECT_EQ(KeysOf(Read(*_storage, "/users?orderBy=balance&limitToFirst=1")),
              (std::vector<std::string>{"B"}));
}

TEST_P(StorageSuite, ContributionsOrderByAmount) {
    // Given out of order, so that sorting by amount differs from the order in which the gifts were
    // made.
    for (int amount : {30, 10, 20}) {
        Call(*_storage, "contribute", {{"value", amount}, {"testUid", "ann"}}, "ann");
    }
    Json first = Read(*_storage, "/contributions?orderBy=contribution&limitToFirst=50");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].at("value").at("contribution"), 10);
    EXPECT_EQ(first[2].at("value").at("contribution"), 30);
}

TEST_P(StorageSuite, WholeReadOfAHugeCollectionIsRefusedButRankedReadWorks) {
    WriteAndWait(*_storage, [](TreeWriter& writer) {
        // Runs up to and including the limit, so it stores MAX_WHOLE_CHILDREN + 1 players, one
        // more than a whole read may return. The balance is the index, which makes the last player
        // the top one.
        for (int i = 0; i <= protocol::MAX_WHOLE_CHILDREN; ++i) {
            writer.PutPlayer({fmt::format("p{}", i), "n", "", i, 0});
        }
        return Json();
    });
    // The root holds the users as well, so reading it must not be a way round the limit.
    for (const char* path : {"/users", "/"}) {
        try {
            Read(*_storage, path);
            FAIL() << path << " was read whole";
        } catch (const protocol::CallError& error) {
            EXPECT_EQ(error.status, Status::ResourceExhausted);
        }
    }
    // A ranked read returns no more than its own limit, so the size of the collection does not
    // stop it.
    Json top = Read(*_storage, "/users?orderBy=balance&limitToLast=1");
    EXPECT_EQ(top[0].at("value").at("balance"), protocol::MAX_WHOLE_CHILDREN);
}

TEST_P(StorageSuite, CommittedWritesSurviveReopening) {
    Call(*_storage, "contribute", {{"value", 12}, {"testUid", "ann"}}, "ann");
    // Besides the counter this stores a session, an account of the dev provider and a value with
    // children, so that each of these kinds is read back after reopening.
    WriteAndWait(*_storage, [](TreeWriter& writer) {
        writer.PutSession("hash-1", {"ann", 99});
        writer.PutIdpAccount({"ann", "Ann", "http://p"}, "refresh-hash");
        writer.PutMeta("news", {{"shouldDisplay", true}, {"caption", "c"}, {"text", "t"}});
        return Json();
    });
    Reopen();
    EXPECT_EQ(Read(*_storage, "/totalSeconds"), 12);
    EXPECT_EQ(Read(*_storage, "/news/caption"), "c");
    std::optional<SessionRecord> session;
    std::optional<IdpAccount> account;
    _storage->Read([&](TreeReader& reader) {
        session = reader.Session("hash-1");
        account = reader.IdpAccountByRefreshHash("refresh-hash");
    });
    ASSERT_TRUE(session && account);
    EXPECT_EQ(session->expiresAt, 99);
    EXPECT_EQ(account->userId, "ann");
}

// What the server kept before players were accounts of an issuer: names in every session.
constexpr const char* TABLES_BEFORE_ACCOUNTS = R"(
CREATE TABLE players (
    uid TEXT PRIMARY KEY, display_name TEXT NOT NULL, avatar_url TEXT NOT NULL,
    balance BIGINT NOT NULL, contribution BIGINT NOT NULL);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, display_name TEXT NOT NULL,
    photo_url TEXT NOT NULL, expires_at BIGINT NOT NULL);
CREATE TABLE allowances (uid TEXT PRIMARY KEY, milliseconds BIGINT NOT NULL, at BIGINT NOT NULL);
INSERT INTO players VALUES ('ann', 'Ann', '', 5, 7);
INSERT INTO sessions VALUES ('hash-ann', 'ann', 'Ann', 'http://p/ann', 100),
    ('hash-bob-old', 'bob', 'Bobby', '', 50), ('hash-bob', 'bob', 'Bob', 'http://p/bob', 90);
INSERT INTO allowances VALUES ('cat', 1000, 1);
)";

// An identity as a checked ID token would give it. "first" tells whether the issuer is the first
// trusted one, and the 1 at the end is when the token was issued.
VerifiedIdentity IdentityAt(const std::string& issuer, bool first, const std::string& subject,
                            const std::string& name = "Frog") {
    return {issuer, first, subject, name, "", 1};
}

// Signs the identity in at time 10 and returns the uid it was given, which is how the tests below
// tell one player from another.
std::string SignedInUid(Storage& storage, const VerifiedIdentity& identity) {
    return WriteAndWait(storage, Sessions::NewSession(identity, 10)).at("uid");
}

// Every player a database from before accounts knows keeps their uid, rows and sessions; the
// sessions' names move to the accounts, once; the first trusted issuer's subjects sign in as
// those players, another issuer's as new ones.
TEST_P(StorageSuite, DatabaseFromBeforeAccountsKeepsItsPlayersAtTheFirstIssuer) {
    // Needs a home of its own: SetUp() has already opened the fixture's with today's tables, and
    // the old ones must be there before the first opening.
    std::unique_ptr<StorageHome> home = GetParam().makeHome();
    home->RunScript(TABLES_BEFORE_ACCOUNTS);
    std::unique_ptr<Storage> storage = home->Open();
    std::optional<CallerRecord> ann, bob;
    std::optional<PlayerRecord> annPlayer;
    storage->Read([&](TreeReader& reader) {
        ann = reader.Caller("hash-ann");
        bob = reader.Caller("hash-bob");
        annPlayer = reader.Player("ann");
        // Ann has a player row, bob only sessions and cat only an allowance; each of these traces
        // is enough to get an account.
        for (const char* uid : {"ann", "bob", "cat"}) {
            EXPECT_EQ(reader.Account("", uid).value().uid, uid);
        }
    });
    EXPECT_EQ(ann, (CallerRecord{{"ann", 100}, "Ann", "http://p/ann"}));
    // Bob has two old sessions with different names; the one expiring at 90 wins over the one
    // expiring at 50.
    EXPECT_EQ(bob, (CallerRecord{{"bob", 90}, "Bob", "http://p/bob"})) << "the latest name";
    // The player's own row stays as it was, without the picture that ann's session had.
    EXPECT_EQ(annPlayer, (PlayerRecord{"ann", "Ann", "", 5, 7}));

    storage->Close();
    storage = home->Open();  // opened again, nothing is moved twice
    EXPECT_EQ(SignedInUid(*storage, IdentityAt("https://first", true, "ann")), "ann");
    EXPECT_EQ(SignedInUid(*storage, IdentityAt("https://first", true, "cat")), "cat");
    EXPECT_EQ(SignedInUid(*storage, IdentityAt("https://first", true, "ann")), "ann");
    // The same subjects at another issuer are other people, so they must not be handed the uids of
    // the old players.
    std::string otherAnn = SignedInUid(*storage, IdentityAt("https://second", false, "ann"));
    std::string otherBob = SignedInUid(*storage, IdentityAt("https://second", false, "bob"));
    for (const std::string& uid : {otherAnn, otherBob}) {
        EXPECT_NE(uid, "ann");
        EXPECT_NE(uid, "bob");
        EXPECT_NE(uid, "cat");
    }
    EXPECT_NE(otherAnn, otherBob);
    storage->Close();
}

// A subject is a player at one issuer only: the same subject at two issuers is two players,
// and a first-issuer subject whose uid another issuer's player took gets one of its own.
TEST_P(StorageSuite, AccountsAreTheIssuerAndTheSubjectTogether) {
    std::string second = SignedInUid(*_storage, IdentityAt("https://second", false, "frog"));
    std::string third = SignedInUid(*_storage, IdentityAt("https://third", false, "frog"));
    std::string first = SignedInUid(*_storage, IdentityAt("https://first", true, "frog"));
    // A subject of the first issuer keeps its name as uid when that is free; the two others had to
    // get different ones even though they came first.
    EXPECT_EQ(first, "frog");
    EXPECT_EQ(std::set<std::string>({first, second, third}).size(), 3u);
    // The name is not part of who the player is: a new name leads to the same uid.
    EXPECT_EQ(SignedInUid(*_storage, IdentityAt("https://second", false, "frog", "Renamed")),
              second);
    // Signs in a first-issuer subject whose name is the uid already given to the second issuer's
    // player. Using the subject as uid here would merge the two.
    std::string taken = SignedInUid(*_storage, IdentityAt("https://first", true, second));
    EXPECT_NE(taken, second);
    Json answer = WriteAndWait(
        *_storage,
        Sessions::NewSession(IdentityAt("https://second", false, "frog", "Renamed"), 10));
    std::optional<CallerRecord> caller;
    _storage->Read([&](TreeReader& reader) {
        // The client gets the token itself, but the session is stored under its hash, so it is
        // looked up by HashOf.
        caller = reader.Caller(Sessions::HashOf(answer.at("sessionToken").get<std::string>()));
    });
    // The session made at 10 lives for LIFETIME_SECONDS and shows the new name, so signing in
    // again updates the account.
    EXPECT_EQ(caller, (CallerRecord{{second, 10 + Sessions::LIFETIME_SECONDS}, "Renamed", ""}));
}

TEST_P(StorageSuite, ListenersHearWhichNodesEachCommitTouched) {
    // Shared with the listener, which may hear more (a late notification) after the test body.
    struct Heard {
        std::mutex mutex;
        std::condition_variable changed;
        ChangeSet changes = 0;
    };
    auto heard = std::make_shared<Heard>();
    _storage->Subscribe([heard](ChangeSet touched) {
        std::lock_guard lock(heard->mutex);
        // Collects the bits of all notifications, because the nodes of one call may be reported
        // together or in several steps.
        heard->changes |= touched;
        heard->changed.notify_all();
    });
    Call(*_storage, "contribute", {{"value", 1}, {"testUid", "ann"}}, "ann");
    std::unique_lock lock(heard->mutex);
    ChangeSet expected = TOTAL_SECONDS_NODE | USERS_NODE | CONTRIBUTIONS_NODE;
    // The condition looks at what has been collected, so a notification that came before this wait
    // is not missed. The time limit turns a missing one into a failure instead of a hang.
    EXPECT_TRUE(heard->changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return (heard->changes & expected) == expected; }));
}

TEST_P(StorageSuite, ConcurrentContributionsAddUpExactly) {
    constexpr int THREADS = 8;
    constexpr int CALLS = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([this, t] {
            std::string uid = fmt::format("player{}", t);
            for (int i = 1; i <= CALLS; ++i) {
                // Each thread has its own player and gives 1 to 50, so only the counter and the
                // list of gifts are contended.
                Call(*_storage, "contribute", {{"value", i}, {"testUid", uid}}, uid);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Each player gives 50 * 51 / 2 = 1275 seconds, so eight give 10200, from 400 gifts. A lost
    // update would make the total smaller.
    EXPECT_EQ(Read(*_storage, "/totalSeconds"), THREADS * CALLS * (CALLS + 1) / 2);
    EXPECT_EQ(Read(*_storage, "/contributions").size(), static_cast<std::size_t>(THREADS * CALLS));
}

// Each call answers the counter as it stands just after it, even while calls of several
// groups are on their way at once: one second at a time, the answers are 1 to N, each once.
TEST_P(StorageSuite, EachOfConcurrentCallsAnswersTheCounterJustAfterIt) {
    constexpr int THREADS = 8;
    constexpr int CALLS = 60;
    std::mutex mutex;
    // A multiset keeps repeated values, so two calls that got the same answer show up as a
    // difference.
    std::multiset<std::int64_t> answers;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            std::string uid = fmt::format("player{}", t);
            for (int i = 0; i < CALLS; ++i) {
                Json answer = Call(*_storage, "contribute", {{"value", 1}, {"testUid", uid}}, uid);
                // Locked only around the insert, after the answer has come, so that the calls
                // themselves still overlap.
                std::lock_guard lock(mutex);
                answers.insert(answer.get<std::int64_t>());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::multiset<std::int64_t> expected;
    // 8 * 60 calls of one second each: every number from 1 to 480 exactly once.
    for (int i = 1; i <= THREADS * CALLS; ++i) {
        expected.insert(i);
    }
    EXPECT_EQ(answers, expected);
}

namespace {

// A sign-in of `uid` at the first trusted issuer, with an ID token issued a minute from now: after
// any revocation the commands below make.
Json SignIn(Storage& storage, const std::string& uid) {
    std::int64_t now = std::time(nullptr);
    return WriteAndWait(storage, Sessions::NewSession({"", true, uid, "Name", "", now + 60}, now));
}

}  // namespace

// A ban made through one server is kept by the database, so every server on it refuses the
// player's sign-ins until it is lifted; a database from before bans gets their table.
TEST_P(StorageSuite, BanRefusesSignInsOnEveryServerUntilLifted) {
    // Removes the table and opens the storage again, which must bring the table back; the bans
    // below could not be stored without it.
    _home->RunScript("DROP TABLE IF EXISTS bans");
    Reopen();
    // Two sign-ins make two sessions, the number the ban reports as ended.
    SignIn(*_storage, "ann");
    SignIn(*_storage, "ann");
    std::unique_ptr<Storage> other = _home->Open();

    EXPECT_EQ(BanPlayer(*other, "ann"), "banned ann; ended 2 sessions");
    // The ban was made through the other storage, so this one must look it up in the database and
    // not rely on what it remembers.
    try {
        SignIn(*_storage, "ann");
        ADD_FAILURE() << "a banned player signed in";
    } catch (const protocol::CallError& refusal) {
        EXPECT_EQ(refusal.status, Status::PermissionDenied);
        EXPECT_EQ(refusal.what(), protocol::BANNED_MESSAGE);
    }
    // Banning again is no error: it says that the ban stands and ends 0 sessions, as the first ban
    // ended them and no sign-in has succeeded since.
    EXPECT_EQ(BanPlayer(*_storage, "ann"), "still banned ann; ended 0 sessions");
    EXPECT_EQ(UnbanPlayer(*_storage, "ann"), "unbanned ann");
    // The ban was lifted through the first storage and is tried on the other one. This sign-in
    // makes the single session that the revocation below reports.
    EXPECT_EQ(SignIn(*other, "ann")["uid"], "ann");
    EXPECT_EQ(UnbanPlayer(*other, "ann"), "ann was not banned");
    EXPECT_EQ(RevokePlayer(*other, "ann"), "revoked 1 session of ann");
    other->Close();
}

// Ann signs in first so that the database holds a real player, whom a command matching too much
// would hit; her second sign-in at the end would then be refused.
TEST_P(StorageSuite, CommandsOnAPlayerRefuseAUidNobodyHas) {
    SignIn(*_storage, "ann");
    const std::pair<const char*, std::function<std::string(Storage&, const std::string&)>>
        commands[] = {{"revoke", RevokePlayer}, {"ban", BanPlayer}, {"unban", UnbanPlayer}};
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        for (const auto& [uid, status] :
             {std::pair{"nobody", Status::NotFound}, {"", Status::InvalidArgument}}) {
            try {
                command(*_storage, uid);
                // Reached only if the command did not throw. It records the failure and lets the
                // loop go on to the remaining commands and uids.
                ADD_FAILURE() << "done for \"" << uid << "\"";
            } catch (const protocol::CallError& refusal) {
                EXPECT_EQ(refusal.status, status);
            }
        }
    }
    EXPECT_EQ(SignIn(*_storage, "ann")["uid"], "ann") << "nobody else was banned";
}

}  // namespace frogjump::server::testing
