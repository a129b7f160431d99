#include "server/storage/PostgresStorage.h"
#include "tests/server/StorageSuite.h"
#include "tests/server/support/PostgresDatabase.h"

namespace frogjump::server::testing {
namespace {

class PostgresHome : public StorageHome {
  public:
    std::unique_ptr<Storage> Open() override {
        return std::make_unique<PostgresStorage>(_database.Url());
    }

  private:
    PostgresDatabase _database;
};

INSTANTIATE_TEST_SUITE_P(Postgres, StorageSuite,
                         ::testing::Values(StorageBackend{
                             "Postgres",
                             [] { return std::unique_ptr<StorageHome>(new PostgresHome); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace frogjump::server::testing
