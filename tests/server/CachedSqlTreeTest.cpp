/*
 * Tests a tree that answers repeated reads from rows kept in memory. The kept rows live in a
 * CachedRows object that outlasts the trees, so what one CachedSqlTree reads or writes is there
 * for the next one built over it. The tests prove this in two ways: by counting the queries that
 * still reach SQLite, and by comparing answers with a plain SqlTree on the same database. A write
 * made through the plain tree bypasses the kept rows, so the order of setup, first cached read and
 * write matters.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "server/storage/CachedSqlTree.h"
#include "server/storage/SqliteConnection.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server {
namespace testing {
namespace {

// Counts the statements that reach the database.
class CountingConnection : public SqlConnection {
  public:
    explicit CountingConnection(SqlConnection& connection) : _connection(connection) {}

    // Only Query is counted. Scripts pass through uncounted, so the schema and cleanup statements
    // cannot disturb a comparison.
    std::vector<SqlRow> Query(std::string_view sql, SqlParams params) override {
        ++statements;
        return _connection.Query(sql, params);
    }
    void ExecuteScript(std::string_view sql) override { _connection.ExecuteScript(sql); }

    int statements = 0;

  private:
    SqlConnection& _connection;
};

class CachedSqlTreeTest : public ::testing::Test {
  protected:
    // The initializers rely on the order of the members: the directory must exist before the file
    // path is formed, and the path before the database is opened. The tables are created here, so
    // each test starts with them empty.
    CachedSqlTreeTest() : _file((_dir.Path() / "tree.sqlite").string()), _database(_file) {
        _database.ExecuteScript(SqlTree::Schema("INTEGER PRIMARY KEY", "TEXT"));
    }

    TempDir _dir;
    std::string _file;
    SqliteConnection _database;
    CountingConnection _counted{_database};
    CachedRows _rows;
};

// Rows and named values read or written by one tree are read by the next without a
// statement, missing ones included.
TEST_F(CachedSqlTreeTest, RowsReadOrWrittenAreReadAgainWithoutAStatement) {
    {
        CachedSqlTree first(_counted, _rows);
        first.Player("ann");
        first.PutPlayer({"ann", "Ann", "http://p/ann", 3, 4});
        // Reading an absent player leaves a note of the absence, so that asking again needs no
        // statement either. Allowances, sessions and named values are tried the same way.
        first.Player("nobody");
        first.PutAllowance("ann", {5000, 6});
        first.Allowance("nobody");
        first.PutSession("token", {"ann", 7});
        first.Session("unknown");
        first.Meta("version");
        first.PutMeta("totalSeconds", 8);
        first.SaveNamedValues();
        first.KeepNamedValues();
    }
    CachedSqlTree next(_counted, _rows);
    // Taken after the second tree is built, so that the count covers its reads alone.
    int before = _counted.statements;
    EXPECT_EQ(next.Player("ann"), (PlayerRecord{"ann", "Ann", "http://p/ann", 3, 4}));
    EXPECT_EQ(next.Player("nobody"), std::nullopt);
    EXPECT_EQ(next.Allowance("ann"), (AllowanceRecord{5000, 6}));
    EXPECT_EQ(next.Allowance("nobody"), std::nullopt);
    EXPECT_EQ(next.Session("token"), (SessionRecord{"ann", 7}));
    EXPECT_EQ(next.Session("unknown"), std::nullopt);
    EXPECT_EQ(next.Meta("version"), std::nullopt);
    EXPECT_EQ(next.Meta("totalSeconds"), 8);
    EXPECT_EQ(_counted.statements, before);
}

// After each write through the tree, what it reads is what the database holds.
TEST_F(CachedSqlTreeTest, EachWriteLeavesTheRowsTheDatabaseHolds) {
    using Write = void (*)(TreeWriter&);
    // The captureless lambdas convert to plain function pointers. The cases pair up on what was
    // kept before the write: "b1" and Ann's allowance are kept as absent and then put, while Bob's
    // allowance is kept as a stored row and then replaced.
    const std::vector<std::pair<std::string, Write>> writes = {
        {"session put",
         [](TreeWriter& w) {
             w.PutSession("b1", {"bob", 50});
         }},
        {"session deleted", [](TreeWriter& w) { w.DeleteSession("a1"); }},
        {"player revoked", [](TreeWriter& w) { w.RevokePlayer("ann", "no token", 10); }},
        {"expired deleted", [](TreeWriter& w) { w.DeleteSessionsExpiredBy(20); }},
        {"player changed",
         [](TreeWriter& w) {
             w.PutPlayer({"ann", "A", "b", 1, 2});
         }},
        {"player unchanged",
         [](TreeWriter& w) {
             w.PutPlayer({"ann", "Ann", "a", 0, 0});
         }},
        {"new allowance put",
         [](TreeWriter& w) {
             w.PutAllowance("ann", {1, 2});
         }},
        {"stored allowance put",
         [](TreeWriter& w) {
             w.PutAllowance("bob", {3, 4});
         }},
    };
    const std::vector<std::string> sessions = {"a1", "a2", "b1", "c1", "c2"};
    for (const auto& [name, write] : writes) {
        // The plain tree both lays down the starting rows and gives the expected answers. Cat's
        // sessions, at 15 and 25, lie on either side of the 20 used by the expiry case, and Ann
        // has two sessions so that revoking her must reach both.
        SqlTree plain(_database);
        plain.PutSession("a1", {"ann", 100});
        plain.PutSession("a2", {"ann", 100});
        plain.PutSession("c1", {"cat", 15});
        plain.PutSession("c2", {"cat", 25});
        plain.PutPlayer({"ann", "Ann", "a", 0, 0});
        plain.PutAllowance("bob", {5, 6});
        CachedSqlTree cached(_database, _rows);
        // Loads each row into memory before the write. Without these reads the checks below could
        // go to the database and would pass even if the write left old rows behind.
        for (const std::string& hash : sessions) {
            cached.Session(hash);
        }
        cached.Player("ann");
        cached.Allowance("ann");
        cached.Allowance("bob");
        write(cached);
        for (const std::string& hash : sessions) {
            EXPECT_EQ(cached.Session(hash), plain.Session(hash)) << name << ": " << hash;
        }
        EXPECT_EQ(cached.Player("ann"), plain.Player("ann")) << name;
        for (std::string uid : {"ann", "bob"}) {
            EXPECT_EQ(cached.Allowance(uid), plain.Allowance(uid)) << name << ": " << uid;
        }
        // The database and the kept rows are emptied together. Rows left in memory would hide the
        // ones that the plain tree writes for the next case.
        _database.ExecuteScript(
            "DELETE FROM sessions; DELETE FROM players; DELETE FROM allowances;");
        _rows.Clear();
    }
}

// Another connection's commit moves the data version: the rows kept before are read again.
TEST_F(CachedSqlTreeTest, RowsAreKeptWhileTheDataVersionStays) {
    _rows.KeepWhile(1);
    // Ann was not stored, so what is kept here is her absence, and a new data version must drop
    // that as well.
    CachedSqlTree(_counted, _rows).Player("ann");
    _rows.KeepWhile(1);
    int before = _counted.statements;
    CachedSqlTree(_counted, _rows).Player("ann");
    EXPECT_EQ(_counted.statements, before);
    _rows.KeepWhile(2);
    CachedSqlTree(_counted, _rows).Player("ann");
    EXPECT_EQ(_counted.statements, before + 1);
}

// However many players are read, no more than the bound of them are kept, and each read is
// still right.
TEST_F(CachedSqlTreeTest, KeptRowsStayWithinTheirBound) {
    SqlTree(_database).PutPlayer({"p0", "P", "", 0, 7});
    CachedSqlTree tree(_counted, _rows);
    // The loop runs one past the bound, so at least one row has to be turned away or dropped. All
    // but "p0" are absent, which shows that absences count towards the bound too.
    for (std::size_t i = 0; i <= CachedRows::MAX_ROWS_PER_KIND; ++i) {
        tree.Player(fmt::format("p{}", i));
        ASSERT_LE(_rows.Size(), CachedRows::MAX_ROWS_PER_KIND);
    }
    // The answer must be right whether "p0" is still kept or has to be read again from the
    // database.
    EXPECT_EQ(tree.Player("p0").value().contribution, 7);
}

}  // namespace
}  // namespace testing
}  // namespace frogjump::server
