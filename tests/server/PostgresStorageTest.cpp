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

}  // namespace
}  // namespace frogjump::server::testing
