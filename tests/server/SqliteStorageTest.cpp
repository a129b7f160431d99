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

}  // namespace
}  // namespace frogjump::server::testing
