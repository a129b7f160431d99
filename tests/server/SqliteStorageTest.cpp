#include <future>

#include "server/storage/SqliteConnection.h"
#include "server/storage/SqliteStorage.h"
#include "tests/server/StorageSuite.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

class SqliteHome : public StorageHome {
  public:
    std::unique_ptr<Storage> Open() override {
        return std::make_unique<SqliteStorage>((_dir.Path() / "tree.sqlite").string());
    }

  private:
    TempDir _dir;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, StorageSuite,
                         ::testing::Values(StorageBackend{
                             "Sqlite",
                             [] { return std::unique_ptr<StorageHome>(new SqliteHome); }}),
                         [](const auto& info) { return info.param.name; });

// The calls of a group run together; when SQLite refuses one of their statements, the others
// are still answered and committed, and only the refused call fails.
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
}

}  // namespace
}  // namespace frogjump::server::testing
