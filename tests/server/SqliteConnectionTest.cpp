#include <fmt/format.h>
#include <gtest/gtest.h>

#include "server/storage/SqliteConnection.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

// A statement is found by its text, wherever the text lies: one text after another in the
// same buffer, and the same text from another buffer, each run as written.
TEST(SqliteConnectionTest, EachTextRunsItsOwnStatementWhereverItLies) {
    TempDir dir;
    SqliteConnection connection((dir.Path() / "tree.sqlite").string());
    std::string buffer;
    for (int round = 0; round < 2; ++round) {
        for (std::int64_t value : {1, 2, 3}) {
            buffer = fmt::format("SELECT {}", value);
            EXPECT_EQ(connection.Query(buffer, {}).at(0).Int(0), value);
            std::string copy = buffer;
            EXPECT_EQ(connection.Query(copy, {}).at(0).Int(0), value);
        }
    }
}

}  // namespace
}  // namespace frogjump::server::testing
