#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "server/Admin.h"
#include "server/Backup.h"
#include "server/Server.h"
#include "server/TreeReads.h"
#include "server/storage/SqliteConnection.h"
#include "server/storage/SqliteWorld.h"
#include "tests/server/support/BinaryRun.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

namespace fs = std::filesystem;
using protocol::Json;

constexpr std::int64_t WORLD_TOTAL = 123456;
constexpr std::size_t PAGE_SIZE = 4096;

unsigned ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Runs SQL on a database file as an outside tool would.
void RunSql(const fs::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(result, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::int64_t TotalOf(Storage& storage) {
    Json total;
    storage.Read(
        [&](TreeReader& reader) { total = ReadTree(reader, ParseTreeQuery("/totalSeconds")); });
    return total.get<std::int64_t>();
}

// A data folder whose world holds a counter and enough players to fill some dozens of pages.
class SqliteWorldTest : public ::testing::Test {
  protected:
    fs::path Database() const { return SqliteFileIn(_dir.Path()); }

    void MakeUsedWorld() {
        auto storage = OpenStorage(_dir.Path(), std::nullopt);
        SetTotalSeconds(*storage, WORLD_TOTAL);
        storage->Close();
        storage.reset();
        RunSql(Database(),
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
               "INSERT INTO players SELECT 'uid-' || i, 'player number ' || i, "
               "'https://example.com/avatar/' || i, i * 7, i FROM n; VACUUM;");
    }

    std::string RefusalOfStart() {
        try {
            OpenStorage(_dir.Path(), std::nullopt);
        } catch (const StorageError& error) {
            return error.what();
        }
        ADD_FAILURE() << "the world was opened";
        return "";
    }

    TempDir _dir;
};

// A folder that held a world does not take a lost database for a fresh world, and names the
// file and the way back; the folder stays as it was for the restore.
TEST_F(SqliteWorldTest, LostDatabaseIsRefusedNotStartedAfresh) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> lose;
        const char* said;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& file) { fs::remove(file); }, "is missing"},
        {"zero-length", [](const fs::path& file) { fs::resize_file(file, 0); },
         "is empty (0 bytes)"},
        {"players table dropped", [](const fs::path& file) { RunSql(file, "DROP TABLE players"); },
         "lacks its table(s) players"},
        {"meta table dropped", [](const fs::path& file) { RunSql(file, "DROP TABLE meta"); },
         "lacks its table(s) meta"},
    };
    for (const Case& lost : cases) {
        SCOPED_TRACE(lost.name);
        fs::remove_all(_dir.Path());
        MakeUsedWorld();
        lost.lose(Database());
        bool existed = fs::exists(Database());
        std::uintmax_t size = existed ? fs::file_size(Database()) : 0;

        std::string refusal = RefusalOfStart();

        EXPECT_NE(refusal.find(Database().string() + " "), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(lost.said), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("restore"), std::string::npos) << refusal;
        EXPECT_EQ(fs::exists(Database()), existed);
        if (existed) {
            EXPECT_EQ(fs::file_size(Database()), size);
        }
    }
}

// Whatever a page of the used file held (the tree, an index, the schema's b-tree), a page of
// garbage is found by the check at start and nothing is served from the file.
TEST_F(SqliteWorldTest, FileWithAnOverwrittenPageIsRefused) {
    MakeUsedWorld();
    ASSERT_GT(fs::file_size(Database()), 26 * PAGE_SIZE);
    TempDir pristine;
    fs::copy(_dir.Path(), pristine.Path(), fs::copy_options::recursive);
    std::string garbage(PAGE_SIZE, '\xa5');
    for (std::size_t page = 7; page <= 25; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        fs::remove_all(_dir.Path());
        fs::copy(pristine.Path(), _dir.Path());
        {
            std::fstream file(Database(), std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>((page - 1) * PAGE_SIZE));
            file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        }

        EXPECT_NE(RefusalOfStart().find("is damaged"), std::string::npos);
    }
}

// A world made before folders remembered their worlds keeps its data and is remembered from
// then on; a fresh folder gets a world and its identity file.
TEST_F(SqliteWorldTest, WorldWithoutIdentityFileIsKeptAndGetsOne) {
    MakeUsedWorld();
    fs::path identity = WorldIdentityFileIn(_dir.Path());
    ASSERT_TRUE(fs::exists(identity)) << "made with the world";
    fs::remove(identity);

    auto storage = OpenStorage(_dir.Path(), std::nullopt);
    EXPECT_EQ(TotalOf(*storage), WORLD_TOTAL);
    storage->Close();
    EXPECT_TRUE(fs::exists(identity));
    storage.reset();

    fs::remove(Database());
    EXPECT_NE(RefusalOfStart().find("is missing"), std::string::npos);
}

// What the server writes to the data folder and to backups, only its owner reads: also a
// database that an earlier version left readable by all.
TEST_F(SqliteWorldTest, FilesAreTheOwnersOnly) {
    fs::path dataDir = _dir.Path() / "fresh" / "data";
    auto storage = OpenStorage(dataDir, std::nullopt);
    SetTotalSeconds(*storage, WORLD_TOTAL);
    fs::path database = SqliteFileIn(dataDir);
    for (const fs::path& file :
         {database, fs::path(database.string() + "-wal"), fs::path(database.string() + "-shm"),
          WorldIdentityFileIn(dataDir)}) {
        EXPECT_EQ(ModeOf(file), 0600u) << file;
    }
    EXPECT_EQ(ModeOf(dataDir), 0700u);
    fs::path backup = _dir.Path() / "world.backup";
    BackupDataFolder(dataDir, backup);
    EXPECT_EQ(ModeOf(backup), 0600u);
    storage->Close();
    storage.reset();

    fs::permissions(database, fs::perms(0644), fs::perm_options::replace);
    OpenStorage(dataDir, std::nullopt)->Close();
    EXPECT_EQ(ModeOf(database), 0600u);
    RestoreDataFolder(dataDir, backup);
    EXPECT_EQ(ModeOf(database), 0600u);
    EXPECT_EQ(ModeOf(database.string() + ".before-restore"), 0600u);
}

// SQLite says "database or disk is full"; the operator is told which of the two it was.
TEST(SqliteDiskFullTest, FullDiskIsNamed) {
    TempDir dir;
    SqliteConnection connection((dir.Path() / "full.sqlite").string());
    connection.ExecuteScript("CREATE TABLE filler (bytes BLOB); PRAGMA max_page_count = 8;");
    try {
        connection.Query("INSERT INTO filler VALUES (zeroblob(1000000))", {});
        FAIL() << "the insert went past the file's limit";
    } catch (const StorageError& error) {
        EXPECT_NE(std::string(error.what()).find("the disk is full"), std::string::npos)
            << error.what();
    }
}

// The server and the operator commands alike refuse the folder with the message, as errors
// other than usage ones.
TEST_F(SqliteWorldTest, ServerAndAdminRefuseToStart) {
    MakeUsedWorld();
    fs::resize_file(Database(), 0);
    for (const std::string& arguments :
         {"--listen 127.0.0.1:0 --data " + _dir.Path().string(),
          "admin --data " + _dir.Path().string() + " set-version v2"}) {
        SCOPED_TRACE(arguments);
        BinaryRun run = RunServerBinary(arguments, "2>&1");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(Database().string() + " is empty"), std::string::npos)
            << run.output;
    }
}

}  // namespace
}  // namespace frogjump::server::testing
