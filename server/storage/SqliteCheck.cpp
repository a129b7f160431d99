/*
 * Looks into a SQLite file over a short-lived connection of its own and reports its tables and any
 * damage. InspectSqliteFile opens the file, lists the tables and, if given time, runs the quick
 * check; failures to open or list throw, while damage found by the check is recorded in the
 * returned state. CheckTreeDatabase turns that state into a pass or a StorageError.
 */
#include "server/storage/SqliteCheck.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "server/storage/SqlConnection.h"
#include "server/storage/SqliteConnection.h"

namespace frogjump::server {
namespace {

namespace fs = std::filesystem;

// The tables that hold the world itself; the others are made afresh when missing.
constexpr std::string_view TREE_TABLES[] = {"meta", "players"};

// How many virtual machine steps run between two looks at the clock.
constexpr int STEPS_PER_CLOCK_LOOK = 10000;

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// SQLite reads the file only when a statement needs it, so a file of another format usually passes
// the open and fails here. The returned Statement must go before the connection: sqlite3_close
// refuses while a statement is open.
Statement Prepare(sqlite3* db, const fs::path& path, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        throw StorageError(
            fmt::format("{} is not a SQLite database: {}", path.string(), SqliteErrorText(db)));
    }
    return {statement, &sqlite3_finalize};
}

std::vector<std::string> TablesOf(sqlite3* db, const fs::path& path) {
    Statement statement =
        Prepare(db, path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    std::vector<std::string> tables;
    int step;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
    }
    // The loop also ends on an error, and a partial list would make tables look missing.
    if (step != SQLITE_DONE) {
        throw StorageError(
            fmt::format("{} cannot be read: {}", path.string(), SqliteErrorText(db)));
    }
    return tables;
}

void QuickCheck(sqlite3* db, const fs::path& path, std::chrono::seconds limit,
                SqliteFileState& state) {
    using Clock = std::chrono::steady_clock;
    // Adding the largest `seconds` to the clock would overflow its finer ticks, so no limit
    // becomes the latest time point, which the clock never passes.
    Clock::time_point deadline =
        limit == std::chrono::seconds::max() ? Clock::time_point::max() : Clock::now() + limit;
    sqlite3_progress_handler(
        db, STEPS_PER_CLOCK_LOOK,
        [](void* until) { return Clock::now() > *static_cast<Clock::time_point*>(until) ? 1 : 0; },
        &deadline);
    Statement statement = Prepare(db, path, "PRAGMA quick_check(1)");
    int step = sqlite3_step(statement.get());
    // The handler holds a pointer to the local `deadline`, so it must not outlive this call.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    // Running out of time says nothing about the file, so `damage` stays empty.
    if (step == SQLITE_INTERRUPT) {
        state.checkCutShort = true;
        return;
    }
    if (step != SQLITE_ROW) {
        // A page the check cannot even read is damage too.
        state.damage = SqliteErrorText(db);
        return;
    }
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    if (text == nullptr || std::string_view(text) != "ok") {
        state.damage = text ? text : "no answer";
    }
}

}  // namespace

// Tables of {"meta", "sessions"} give {"players"}; an empty file gives both names.
std::vector<std::string> SqliteFileState::MissingTreeTables() const {
    std::vector<std::string> missing;
    for (std::string_view table : TREE_TABLES) {
        if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
            missing.emplace_back(table);
        }
    }
    return missing;
}

SqliteFileState InspectSqliteFile(const fs::path& path, std::chrono::seconds checkLimit) {
    sqlite3* opened = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked: SQLite usually hands out a handle even when opening
    // fails, and it holds the error text and must be closed.
    Database db(opened, &sqlite3_close);
    if (result != SQLITE_OK) {
        throw StorageError(
            fmt::format("cannot open {}: {}", path.string(), SqliteErrorText(db.get())));
    }
    SqliteFileState state;
    state.tables = TablesOf(db.get(), path);
    if (checkLimit.count() > 0) {
        QuickCheck(db.get(), path, checkLimit, state);
    }
    return state;
}

void CheckTreeDatabase(const fs::path& path) {
    if (!fs::is_regular_file(path)) {
        throw StorageError("there is no file " + path.string());
    }
    // Without a limit the check cannot be cut short, so `checkCutShort` needs no look here.
    SqliteFileState state = InspectSqliteFile(path, std::chrono::seconds::max());
    if (!state.damage.empty()) {
        throw StorageError(path.string() + " is damaged: " + state.damage);
    }
    if (!state.MissingTreeTables().empty()) {
        throw StorageError(path.string() + " is not a frogjump database");
    }
}

}  // namespace frogjump::server
