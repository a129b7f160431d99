#include <deque>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "server/TreeReads.h"
#include "server/storage/GroupCache.h"
#include "server/storage/KeyRecorder.h"
#include "server/storage/PostgresConnection.h"
#include "server/storage/PostgresGroup.h"
#include "server/storage/PostgresStorage.h"
#include "tests/server/StorageSuite.h"
#include "tests/server/support/CommitCuttingProxy.h"
#include "tests/server/support/PostgresDatabase.h"

namespace frogjump::server::testing {
namespace {

class PostgresHome : public StorageHome {
  public:
    explicit PostgresHome(const std::string& options = "") : _database(options) {}

    std::unique_ptr<Storage> Open() override {
        return std::make_unique<PostgresStorage>(_database.Url());
    }
    void RunScript(const std::string& sql) override {
        PostgresConnection(_database.Url()).ExecuteScript(sql);
    }

  private:
    PostgresDatabase _database;
};

// The test cluster runs in the C locale; a database with a language's collation shows whether
// keys still compare by their bytes.
constexpr const char* ICU_COLLATION =
    "TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C' LOCALE_PROVIDER icu ICU_LOCALE 'en-US'";

INSTANTIATE_TEST_SUITE_P(
    Postgres, StorageSuite,
    ::testing::Values(
        StorageBackend{"Postgres", [] { return std::unique_ptr<StorageHome>(new PostgresHome); }},
        StorageBackend{
            "PostgresEnUsCollation",
            [] { return std::unique_ptr<StorageHome>(new PostgresHome(ICU_COLLATION)); }}),
    [](const auto& info) { return info.param.name; });

TEST(PostgresStorageTest, OlderTablesWithTheDatabasesCollationAreMadeByteOrdered) {
    PostgresDatabase database(ICU_COLLATION);
    PostgresConnection(database.Url())
        .ExecuteScript(
            "CREATE TABLE players (uid TEXT PRIMARY KEY, display_name TEXT NOT NULL, "
            "avatar_url TEXT NOT NULL, balance BIGINT NOT NULL, contribution BIGINT NOT NULL);"
            "INSERT INTO players VALUES ('a', 'a', '', 1, 0), ('B', 'B', '', 1, 0);");
    PostgresStorage storage(database.Url());
    protocol::Json ranking;
    storage.Read([&](TreeReader& reader) {
        ranking = ReadTree(reader, ParseTreeQuery("/users?orderBy=balance&limitToLast=1"));
    });
    storage.Close();
    ASSERT_EQ(ranking.size(), 1u);
    EXPECT_EQ(ranking[0]["key"], "a");  // "B" < "a" by bytes
}

// A key PostgreSQL cannot index: longer than an index row may be, and not compressible.
std::string UnindexableKey() {
    std::mt19937 random(15);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string key(6000, ' ');
    for (char& c : key) {
        c = static_cast<char>(letter(random));
    }
    return key;
}

// Writes queued on a storage, with a future for each one's outcome.
class QueuedWrites {
  public:
    explicit QueuedWrites(Storage& storage) : _storage(storage) {
        _outcomes.reserve(16);  // writes may be queued from the writer thread
    }

    void Queue(WriteFunction write) {
        auto promise = std::make_shared<std::promise<WriteOutcome>>();
        _outcomes.push_back(promise->get_future());
        _storage.Write(std::move(write),
                       [promise](WriteOutcome outcome) { promise->set_value(std::move(outcome)); });
    }
    WriteOutcome Outcome(std::size_t i) { return _outcomes.at(i).get(); }

  private:
    Storage& _storage;
    std::vector<std::future<WriteOutcome>> _outcomes;
};

// The calls of a group go to the database together; when it refuses one of their statements,
// the others are still answered and committed, and only the refused call fails.
TEST(PostgresStorageTest, StatementRefusedInAGroupOfCallsFailsOnlyItsOwnCall) {
    PostgresDatabase database;
    PostgresStorage storage(database.Url());
    std::promise<void> open = HoldWriter(storage);
    QueuedWrites writes(storage);
    std::string unindexable = UnindexableKey();
    writes.Queue(ContributeCall("ann", 5));
    writes.Queue(ContributeCall(unindexable, 6));
    writes.Queue(ContributeCall("bob", 7));
    open.set_value();
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(0)), 5);
    EXPECT_EQ(std::get<protocol::CallError>(writes.Outcome(1)).status, protocol::Status::Internal);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(2)), 12);
    storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Meta("totalSeconds"), 12);
        EXPECT_EQ(reader.Player("ann").value().contribution, 5);
        EXPECT_EQ(reader.Player("bob").value().contribution, 7);
        EXPECT_EQ(reader.Allowance(unindexable), std::nullopt);
    });
}

// `write`, which, the first time it runs in its group (once the group's rows are fetched), lets
// `meanwhile` change the database from elsewhere first.
WriteFunction AfterTheFetch(WriteFunction write, std::function<void()> meanwhile) {
    auto once = std::make_shared<std::once_flag>();
    return [write = std::move(write), meanwhile = std::move(meanwhile), once](TreeWriter& writer) {
        if (dynamic_cast<GroupCache*>(&writer) != nullptr) {
            std::call_once(*once, meanwhile);
        }
        return write(writer);
    };
}

// A stored allowance that an operator deletes between its group's fetch and its update stays
// deleted, as if the delete came just after the group; the group's other changes are committed.
TEST(PostgresStorageTest, AllowanceDeletedAfterItsGroupFetchedItStaysDeleted) {
    PostgresDatabase database;
    PostgresStorage storage(database.Url());
    PostgresConnection operatorSql(database.Url());
    QueuedWrites writes(storage);
    writes.Queue(ContributeCall("ann", 5));
    ASSERT_EQ(std::get<protocol::Json>(writes.Outcome(0)), 5);
    writes.Queue(AfterTheFetch(ContributeCall("ann", 5, 2000), [&] {
        operatorSql.Query("DELETE FROM allowances WHERE uid = 'ann'", {});
    }));
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(1)), 10);
    storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Meta("totalSeconds"), 10);
        EXPECT_EQ(reader.Player("ann").value().contribution, 10);
        EXPECT_EQ(reader.Allowance("ann"), std::nullopt);
    });
}

// An allowance fetched as absent that another connection inserts before its group's changes
// is overwritten by the group's, as by a call on its own: nothing of the call is lost.
TEST(PostgresStorageTest, AllowanceInsertedAfterItsGroupFetchedItAsAbsentTakesTheGroupsValues) {
    PostgresDatabase database;
    PostgresStorage storage(database.Url());
    PostgresConnection operatorSql(database.Url());
    QueuedWrites writes(storage);
    writes.Queue(ContributeCall("carol", 5));  // the same call on a player left alone
    ASSERT_EQ(std::get<protocol::Json>(writes.Outcome(0)), 5);
    writes.Queue(AfterTheFetch(ContributeCall("bob", 5), [&] {
        operatorSql.Query("INSERT INTO allowances (uid, milliseconds, at) VALUES ('bob', 1, 1)",
                          {});
    }));
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(1)), 10);
    storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Meta("totalSeconds"), 10);
        std::optional<AllowanceRecord> bob = reader.Allowance("bob");
        std::optional<AllowanceRecord> carol = reader.Allowance("carol");
        ASSERT_TRUE(bob && carol);
        EXPECT_EQ(bob->milliseconds, carol->milliseconds);
        EXPECT_EQ(bob->at, carol->at);
    });
}

// Waits until at least `count` of the database's connections other than `own` are as
// `condition` (on pg_stat_activity) says.
void WaitForConnections(const std::string& url, int own, std::string_view condition,
                        std::int64_t count) {
    PostgresConnection sql(url);
    std::string query =
        "SELECT count(*) FROM pg_stat_activity WHERE datname = "
        "current_database() AND pid <> $1 AND " +
        std::string(condition);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sql.Query(query, {std::int64_t{own}}).at(0).Int(0) < count) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no connection " << condition;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

constexpr std::string_view WAITING_FOR_A_TABLE =
    "wait_event_type = 'Lock' AND wait_event = 'relation'";
constexpr std::string_view WAITING_FOR_A_PLAYER =
    "wait_event_type = 'Lock' AND wait_event = 'advisory'";
constexpr std::string_view REFUSED = "state = 'idle in transaction (aborted)'";

// A storage on a database of its own whose players' table another connection holds, so that a
// group's changes wait for it until Release.
struct HeldPlayersTable {
    HeldPlayersTable() {
        holder.Query("BEGIN", {});
        holder.Query("LOCK TABLE players IN EXCLUSIVE MODE", {});
    }
    // Waits until `count` of the other connections are as `condition` says.
    void WaitFor(std::string_view condition, std::int64_t count = 1) {
        WaitForConnections(database.Url(), PQbackendPID(holder.Native()), condition, count);
    }
    void Release() { holder.Query("COMMIT", {}); }

    PostgresDatabase database;
    PostgresStorage storage{database.Url()};
    PostgresConnection holder{database.Url()};
};

// A call queued while the group before waits for its commit wakes the writer at once: the next
// group opens on the other connection and sends its changes before that commit is answered
// (they wait for the players' table too), and both are answered.
TEST(PostgresStorageTest, CallQueuedWhileACommitIsInFlightOpensTheNextGroup) {
    HeldPlayersTable held;
    QueuedWrites writes(held.storage);
    writes.Queue(ContributeCall("ann", 5));
    held.WaitFor(WAITING_FOR_A_TABLE);
    writes.Queue(ContributeCall("bob", 7));
    held.WaitFor(WAITING_FOR_A_TABLE, 2);
    held.Release();

    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(0)), 5);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(1)), 12);
    held.storage.Read([&](TreeReader& reader) { EXPECT_EQ(reader.Meta("totalSeconds"), 12); });
}

// A refused write alone in its group, which queues `next` the first time it runs for real, not
// while the rows it reads are learnt (before its group is sent).
WriteFunction RefusedQueueing(QueuedWrites& writes, std::vector<WriteFunction> next) {
    auto once = std::make_shared<std::once_flag>();
    return [&writes, refused = ContributeCall(UnindexableKey(), 6), once,
            next = std::move(next)](TreeWriter& writer) {
        if (dynamic_cast<KeyRecorder*>(&writer) == nullptr) {
            std::call_once(*once, [&] {
                for (const WriteFunction& write : next) {
                    writes.Queue(write);
                }
            });
        }
        return refused(writer);
    };
}

// The same while the next group has already sent its changes on the other connection: it is
// rolled back while the refused group runs one call at a time on the writer's, then opened
// again, and its calls answer the counter after them, each counted once.
TEST(PostgresStorageTest, StatementRefusedWhileTheNextGroupIsOpenFailsOnlyItsOwnCall) {
    // Both groups' changes wait for the players' table.
    HeldPlayersTable held;
    QueuedWrites writes(held.storage);
    // Alone in the first group of the batch, which goes to the writer's connection; the next
    // group, as large, opens at once on the other one.
    writes.Queue(RefusedQueueing(writes, {ContributeCall("carol", 8), ContributeCall("dave", 1)}));
    held.WaitFor(WAITING_FOR_A_TABLE, 2);
    held.Release();

    EXPECT_EQ(std::get<protocol::CallError>(writes.Outcome(0)).status, protocol::Status::Internal);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(1)), 8);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(2)), 9);
    held.storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Meta("totalSeconds"), 9);
        EXPECT_EQ(reader.Player("dave").value().contribution, 1);
    });
}

// The same when the refusal comes while the next group still waits for its players' locks,
// its rows not yet read.
TEST(PostgresStorageTest, StatementRefusedWhileTheNextGroupOpensFailsOnlyItsOwnCall) {
    HeldPlayersTable held;
    PostgresConnection playerHolder(held.database.Url());
    playerHolder.Query("BEGIN", {});
    playerHolder.Query("SELECT pg_advisory_xact_lock(71512, $1)",
                       {std::int64_t{PlayerLockKey("carol")}});
    QueuedWrites writes(held.storage);
    writes.Queue(RefusedQueueing(writes, {ContributeCall("carol", 8), ContributeCall("dave", 1)}));
    held.WaitFor(WAITING_FOR_A_TABLE);
    held.WaitFor(WAITING_FOR_A_PLAYER);
    held.Release();
    held.WaitFor(REFUSED);
    // Time for the writer to read the refusal while the next group still waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    playerHolder.Query("COMMIT", {});

    EXPECT_EQ(std::get<protocol::CallError>(writes.Outcome(0)).status, protocol::Status::Internal);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(1)), 8);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(2)), 9);
    held.storage.Read([&](TreeReader& reader) { EXPECT_EQ(reader.Meta("totalSeconds"), 9); });
}

// The same when the next group waits for the lock of a player that the refused group holds
// too: the refusal frees it, the next group is rolled back and opened again, and the shared
// player's call, refused as well, fails alone.
TEST(PostgresStorageTest, StatementRefusedWhileTheNextGroupWaitsForItsLockFailsOnlyItsOwnCall) {
    HeldPlayersTable held;
    QueuedWrites writes(held.storage);
    std::string shared = UnindexableKey();
    writes.Queue(RefusedQueueing(writes, {ContributeCall(shared, 1), ContributeCall("dave", 1)}));
    held.WaitFor(WAITING_FOR_A_TABLE);
    held.WaitFor(WAITING_FOR_A_PLAYER);
    held.Release();

    EXPECT_EQ(std::get<protocol::CallError>(writes.Outcome(0)).status, protocol::Status::Internal);
    EXPECT_EQ(std::get<protocol::CallError>(writes.Outcome(1)).status, protocol::Status::Internal);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(2)), 1);
    held.storage.Read([&](TreeReader& reader) { EXPECT_EQ(reader.Meta("totalSeconds"), 1); });
}

// A write that leaves the players' rows, so that it runs alone under the write lock.
WriteFunction PutNews(std::string caption) {
    return [caption = std::move(caption)](TreeWriter& writer) {
        writer.PutMeta("news", protocol::Json{{"caption", caption}});
        return protocol::Json(caption);
    };
}

// The connection is cut just after the database committed, before its answer arrives: the
// database is asked whether the transaction committed, and the writes answer as committed,
// stored once, whichever way they ran.
TEST(PostgresStorageTest, WritesWhoseCommitsAnswerWasLostAnswerAsCommitted) {
    PostgresDatabase database;
    CommitCuttingProxy proxy(database.Url());
    PostgresStorage storage(proxy.Url());
    struct Case {
        const char* name;
        WriteFunction write;
        protocol::Json answer;
    };
    for (Case& lost : std::vector<Case>{{"a group of calls", ContributeCall("ann", 5), 5},
                                        {"a write alone", PutNews("news"), "news"},
                                        {"the next group", ContributeCall("bob", 7), 12}}) {
        SCOPED_TRACE(lost.name);
        proxy.ArmCut();
        QueuedWrites writes(storage);
        writes.Queue(lost.write);
        WriteOutcome outcome = writes.Outcome(0);
        EXPECT_TRUE(proxy.Cut());
        ASSERT_TRUE(std::holds_alternative<protocol::Json>(outcome))
            << std::get<protocol::CallError>(outcome).what();
        EXPECT_EQ(std::get<protocol::Json>(outcome), lost.answer);
    }
    storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Meta("totalSeconds"), 12);
        EXPECT_EQ(reader.Player("ann").value().contribution, 5);
        EXPECT_EQ(reader.Player("bob").value().contribution, 7);
        EXPECT_EQ(reader.Meta("news"), protocol::Json({{"caption", "news"}}));
    });
}

// A connection lost before its COMMIT went leaves nothing committed: the calls run again on a
// new connection, each counted once.
TEST(PostgresStorageTest, WritesWhoseConnectionWasLostBeforeTheCommitRunAgainOnce) {
    PostgresDatabase database;
    PostgresStorage storage(database.Url());
    PostgresConnection killer(database.Url());
    std::promise<void> open = HoldWriter(storage);
    QueuedWrites writes(storage);
    writes.Queue(AfterTheFetch(ContributeCall("ann", 5), [&] {
        killer.Query(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
            "current_database() AND pid <> pg_backend_pid()",
            {});
    }));
    writes.Queue(ContributeCall("bob", 7));
    open.set_value();
    for (std::size_t i : {0, 1}) {
        WriteOutcome outcome = writes.Outcome(i);
        ASSERT_TRUE(std::holds_alternative<protocol::Json>(outcome))
            << std::get<protocol::CallError>(outcome).what();
        EXPECT_EQ(std::get<protocol::Json>(outcome), i == 0 ? 5 : 12);
    }
    storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Meta("totalSeconds"), 12);
        EXPECT_EQ(reader.Player("ann").value().contribution, 5);
    });
}

// Every connection bounds its waits and asks for the node that takes writes, unless the URL
// says otherwise.
TEST(PostgresStorageTest, ConnectionsBoundTheirWaitsUnlessTheUrlSaysOtherwise) {
    PostgresDatabase database;
    struct Case {
        std::string url;
        const char* statementTimeout;
    };
    for (const Case& example :
         {Case{database.Url(), "5s"},
          Case{database.Url() + "?options=-c%20statement_timeout%3D250", "250ms"}}) {
        SCOPED_TRACE(example.url);
        PostgresConnection connection(example.url);
        EXPECT_EQ(connection.Query("SHOW statement_timeout", {}).at(0).Text(0),
                  example.statementTimeout);
        EXPECT_STREQ(PQparameterStatus(connection.Native(), "in_hot_standby"), "off");
    }
}

// A connection whose node stopped taking writes (a primary turned replica) is no longer
// healthy, so that the storage opens a new one, which finds the primary.
TEST(PostgresStorageTest, ConnectionRefusedAWriteAsReadOnlyIsNoLongerHealthy) {
    PostgresDatabase database;
    PostgresConnection connection(database.Url());
    connection.ExecuteScript("CREATE TABLE t (x INT)");
    EXPECT_TRUE(connection.Healthy());
    connection.ExecuteScript("SET default_transaction_read_only = on");
    EXPECT_THROW(connection.Query("INSERT INTO t VALUES (1)", {}), StorageError);
    EXPECT_FALSE(connection.Healthy());
}

// A storage opened while its database cannot be reached refuses writes as unavailable, and
// makes its tables and takes writes once the database answers.
TEST(PostgresStorageTest, StorageOpenedWhileTheDatabaseIsMissingServesOnceItIsThere) {
    PostgresDatabase cluster;
    std::string url = cluster.Url() + "_later";
    std::string name = url.substr(url.rfind('/') + 1);
    PostgresStorage storage(url);
    QueuedWrites writes(storage);
    writes.Queue(ContributeCall("ann", 5));
    WriteOutcome refused = writes.Outcome(0);
    ASSERT_TRUE(std::holds_alternative<protocol::CallError>(refused));
    EXPECT_EQ(std::get<protocol::CallError>(refused).status, protocol::Status::Unavailable);

    PostgresConnection(cluster.Url()).ExecuteScript("CREATE DATABASE " + name);
    writes.Queue(ContributeCall("ann", 5));
    WriteOutcome taken = writes.Outcome(1);
    storage.Close();
    PostgresConnection(cluster.Url()).ExecuteScript("DROP DATABASE " + name + " WITH (FORCE)");
    ASSERT_TRUE(std::holds_alternative<protocol::Json>(taken))
        << std::get<protocol::CallError>(taken).what();
    EXPECT_EQ(std::get<protocol::Json>(taken), 5);
}

// A reading connection the database dropped while it waited in the pool (a restart, a
// failover) is no answer: the read runs again on a new connection.
TEST(PostgresStorageTest, ReadOnAPooledConnectionTheDatabaseDroppedRunsAgain) {
    PostgresDatabase database;
    PostgresStorage storage(database.Url());
    QueuedWrites writes(storage);
    writes.Queue(ContributeCall("ann", 5));
    ASSERT_EQ(std::get<protocol::Json>(writes.Outcome(0)), 5);
    storage.Read([](TreeReader& reader) { reader.Meta("totalSeconds"); });  // pools a reader
    PostgresConnection(database.Url())
        .Query(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
            "current_database() AND pid <> pg_backend_pid()",
            {});
    std::optional<protocol::Json> counter;
    EXPECT_NO_THROW(
        storage.Read([&](TreeReader& reader) { counter = reader.Meta("totalSeconds"); }));
    EXPECT_EQ(counter, 5);
}

}  // namespace
}  // namespace frogjump::server::testing
