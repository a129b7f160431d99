#include <deque>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "server/TreeReads.h"
#include "server/storage/PostgresConnection.h"
#include "server/storage/PostgresStorage.h"
#include "tests/server/StorageSuite.h"
#include "tests/server/support/PostgresDatabase.h"

namespace frogjump::server::testing {
namespace {

class PostgresHome : public StorageHome {
  public:
    explicit PostgresHome(const std::string& options = "") : _database(options) {}

    std::unique_ptr<Storage> Open() override {
        return std::make_unique<PostgresStorage>(_database.Url());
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

// The database's connections other than `own` that wait for a table lock, and those in an
// open transaction that wait for nothing.
struct Activity {
    std::int64_t waitingForTables = 0;
    std::int64_t idleInTransaction = 0;
};

Activity ActivityOf(const std::string& url, int own) {
    PostgresConnection sql(url);
    auto row = sql.Query(
                      "SELECT count(*) FILTER (WHERE wait_event_type = 'Lock' AND "
                      "wait_event = 'relation'), count(*) FILTER (WHERE state = "
                      "'idle in transaction') FROM pg_stat_activity "
                      "WHERE datname = current_database() AND pid <> $1",
                      {std::int64_t{own}})
                   .at(0);
    return {row.Int(0), row.Int(1)};
}

// The same while the next group is already open on the other connection: it is rolled back
// while the refused group runs one call at a time on the writer's, then opened again, and its
// calls answer the counter after them.
TEST(PostgresStorageTest, StatementRefusedWhileTheNextGroupIsOpenFailsOnlyItsOwnCall) {
    PostgresDatabase database;
    PostgresStorage storage(database.Url());
    // The first group's changes wait for the players' table until the next group is open.
    PostgresConnection holder(database.Url());
    holder.Query("BEGIN", {});
    holder.Query("LOCK TABLE players IN EXCLUSIVE MODE", {});
    QueuedWrites writes(storage);
    // Alone in the first group of the batch, which goes to the writer's connection. It queues
    // the next group's calls the first time it runs, which is before its group is sent; as many
    // as its group, so that the next opens at once, on the other connection.
    auto once = std::make_shared<std::once_flag>();
    writes.Queue(
        [&writes, refused = ContributeCall(UnindexableKey(), 6), once](TreeWriter& writer) {
            std::call_once(*once, [&] {
                writes.Queue(ContributeCall("carol", 8));
                writes.Queue(ContributeCall("dave", 1));
            });
            return refused(writer);
        });
    const int own = PQbackendPID(holder.Native());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Activity activity;
    while ((activity = ActivityOf(database.Url(), own)).waitingForTables < 1 ||
           activity.idleInTransaction < 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the next group did not open";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    holder.Query("COMMIT", {});

    EXPECT_EQ(std::get<protocol::CallError>(writes.Outcome(0)).status, protocol::Status::Internal);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(1)), 8);
    EXPECT_EQ(std::get<protocol::Json>(writes.Outcome(2)), 9);
    storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Meta("totalSeconds"), 9);
        EXPECT_EQ(reader.Player("dave").value().contribution, 1);
    });
}

}  // namespace
}  // namespace frogjump::server::testing
