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

}  // namespace
}  // namespace frogjump::server::testing
