#include <future>

#include "server/Admin.h"
#include "server/EarningAllowance.h"
#include "server/auth/Sessions.h"
#include "server/storage/SqliteConnection.h"
#include "server/storage/SqliteStorage.h"
#include "tests/server/StorageSuite.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

class SqliteHome : public StorageHome {
  public:
    std::unique_ptr<Storage> Open() override { return std::make_unique<SqliteStorage>(File()); }
    void RunScript(const std::string& sql) override { SqliteConnection(File()).ExecuteScript(sql); }

  private:
    std::string File() const { return (_dir.Path() / "tree.sqlite").string(); }

    TempDir _dir;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, StorageSuite,
                         ::testing::Values(StorageBackend{
                             "Sqlite",
                             [] { return std::unique_ptr<StorageHome>(new SqliteHome); }}),
                         [](const auto& info) { return info.param.name; });

// The calls of a group run together; when SQLite refuses one of their statements, the others
// are still answered and committed, and only the refused call fails. The group first run
// without savepoints is rolled back for it, and the next group starts from what committed,
// not from the rows that run had read and written.
TEST(SqliteStorageTest, StatementRefusedInAGroupOfCallsFailsOnlyItsOwnCall) {
    TempDir dir;
    std::string file = (dir.Path() / "tree.sqlite").string();
    SqliteStorage storage(file);
    SqliteConnection(file).ExecuteScript(
        "CREATE TRIGGER refuse_player BEFORE INSERT ON players WHEN NEW.uid = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    std::promise<void> open = HoldWriter(storage);
    std::vector<std::future<WriteOutcome>> outcomes;
    for (auto [uid, seconds] : {std::pair{"ann", 5}, {"refused", 6}, {"bob", 7}, {"ann", 1}}) {
        auto promise = std::make_shared<std::promise<WriteOutcome>>();
        outcomes.push_back(promise->get_future());
        storage.Write(ContributeCall(uid, seconds),
                      [promise](WriteOutcome outcome) { promise->set_value(std::move(outcome)); });
    }
    open.set_value();
    EXPECT_EQ(std::get<protocol::Json>(outcomes[0].get()), 5);
    EXPECT_EQ(std::get<protocol::CallError>(outcomes[1].get()).status, protocol::Status::Internal);
    EXPECT_EQ(std::get<protocol::Json>(outcomes[2].get()), 12);
    EXPECT_EQ(std::get<protocol::Json>(outcomes[3].get()), 13);
    storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Meta("totalSeconds"), 13);
        EXPECT_EQ(reader.Player("ann").value().contribution, 6);
        EXPECT_EQ(reader.Player("bob").value().contribution, 7);
        EXPECT_EQ(reader.Player("refused"), std::nullopt);
        EXPECT_EQ(reader.Allowance("refused"), std::nullopt);
    });
    EXPECT_EQ(WriteAndWait(storage, ContributeCall("ann", 1)), 14);
    storage.Read([&](TreeReader& reader) {
        EXPECT_EQ(reader.Player("ann").value().contribution, 7);
        EXPECT_EQ(reader.Allowance("ann").value().milliseconds,
                  (ALLOWANCE_CAPACITY_SECONDS - 7) * 1000);
    });
}

// A call refused after it wrote players, allowances and sessions leaves none of what it wrote
// for the groups after it to read; what the call before it in the group added to the counter
// is what they read of the counter.
TEST(SqliteStorageTest, CallRefusedAfterItWroteLeavesNoRowOfItsOwnBehind) {
    TempDir dir;
    SqliteStorage storage((dir.Path() / "tree.sqlite").string());
    WriteAndWait(storage, ContributeCall("ann", 5));
    std::promise<void> open = HoldWriter(storage);
    storage.Write(ContributeCall("bob", 2), [](WriteOutcome) {});
    std::promise<WriteOutcome> refused;
    storage.Write(
        [](TreeWriter& writer) -> protocol::Json {
            writer.Player("ann");
            writer.PutPlayer({"ann", "Ann", "", 0, 50});
            writer.PutAllowance("ann", {0, 1000});
            writer.PutSession("new", {"ann", 100});
            throw protocol::CallError(protocol::Status::InvalidArgument, "refused by the test");
        },
        [&](WriteOutcome outcome) { refused.set_value(std::move(outcome)); });
    open.set_value();
    ASSERT_TRUE(std::holds_alternative<protocol::CallError>(refused.get_future().get()));
    WriteAndWait(storage, [](TreeWriter& writer) {
        EXPECT_EQ(writer.Player("ann").value().contribution, 5);
        EXPECT_EQ(writer.Allowance("ann").value().milliseconds,
                  (ALLOWANCE_CAPACITY_SECONDS - 5) * 1000);
        EXPECT_EQ(writer.Session("new"), std::nullopt);
        EXPECT_EQ(writer.Meta("totalSeconds"), 7);
        return protocol::Json();
    });
}

// What another connection commits between two groups (an operator command on the same file)
// is what the next group reads, not the rows the writer read and wrote before.
TEST(SqliteStorageTest, RowsChangedByAnotherConnectionAreReadAfreshByTheNextGroup) {
    struct Case {
        std::string name;
        std::function<void(Storage& other)> change;
        std::optional<protocol::Status> refusal;  // of the next call; none: it counts
        std::int64_t contribution;                // of the player afterwards
        std::int64_t total;                       // the counter afterwards
    };
    const std::vector<Case> cases = {
        {"session ended", [](Storage& other) { RevokePlayer(other, "ann"); },
         protocol::Status::Unauthenticated, 1, 1},
        {"player edited",
         [](Storage& other) {
             WriteAndWait(other, [](TreeWriter& writer) {
                 writer.PutPlayer({"ann", "Ann", "", 0, 100});
                 return protocol::Json();
             });
         },
         std::nullopt, 101, 2},
        {"allowance spent",
         [](Storage& other) {
             WriteAndWait(other, [](TreeWriter& writer) {
                 writer.PutAllowance("ann", {0, 1000});
                 return protocol::Json();
             });
         },
         protocol::Status::PermissionDenied, 1, 1},
        {"counter set", [](Storage& other) { SetTotalSeconds(other, 100); }, std::nullopt, 2, 101},
    };
    for (const Case& test : cases) {
        TempDir dir;
        std::string file = (dir.Path() / "tree.sqlite").string();
        SqliteStorage storage(file);
        const std::string hash = Sessions::HashOf("ann's token");
        auto session = std::make_shared<const CallerRecord>(CallerRecord{{"ann", 100}, "Ann", ""});
        WriteAndWait(storage, [&](TreeWriter& writer) {
            writer.PutSession(hash, *session);
            return protocol::Json();
        });
        auto contribute = [&] {
            std::promise<WriteOutcome> outcome;
            storage.Write(Sessions::Checked(ContributeCall("ann", 1), hash, session, 1),
                          [&](WriteOutcome done) { outcome.set_value(std::move(done)); });
            return outcome.get_future().get();
        };
        ASSERT_EQ(std::get<protocol::Json>(contribute()), 1) << test.name;
        {
            SqliteStorage other(file);
            test.change(other);
        }
        WriteOutcome next = contribute();
        const auto* refusal = std::get_if<protocol::CallError>(&next);
        EXPECT_EQ(refusal ? std::optional(refusal->status) : std::nullopt, test.refusal)
            << test.name;
        storage.Read([&](TreeReader& reader) {
            EXPECT_EQ(reader.Player("ann").value().contribution, test.contribution) << test.name;
            EXPECT_EQ(reader.Meta("totalSeconds"), test.total) << test.name;
        });
    }
}

}  // namespace
}  // namespace frogjump::server::testing
