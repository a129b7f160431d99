#include "server/storage/SqliteConnection.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>

namespace frogjump::server {
namespace {

// Writers of other processes (operator commands) hold the lock only briefly.
constexpr int BUSY_TIMEOUT_MS = 10000;

// SQLite counts its memory in use under one lock shared by every connection of the process;
// nothing here reads those counts, and the lock is taken on every allocation of the writer
// and of each reader. Must precede the first connection of the process.
void StopMemoryStatistics() {
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;  // SQLITE_MISUSE when SQLite was started before: the counts stay on
}

// A column as text, as SQLite writes it. An integer is written here: SQLite would allocate a
// buffer for its text on every read.
std::optional<std::string> ColumnText(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_INTEGER) {
        std::array<char, std::numeric_limits<std::int64_t>::digits10 + 3> digits;
        auto end = std::to_chars(digits.begin(), digits.end(),
                                 static_cast<std::int64_t>(sqlite3_column_int64(statement, column)))
                       .ptr;
        return std::string(digits.begin(), end);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) {
        return std::nullopt;
    }
    return std::string(text, sqlite3_column_bytes(statement, column));
}

}  // namespace

std::string SqliteErrorText(sqlite3* db) {
    if (db == nullptr) {
        return "out of memory";
    }
    std::string message = sqlite3_errmsg(db);
    if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL ||
        sqlite3_system_errno(db) == ENOSPC) {
        return "the disk is full (" + message + ")";
    }
    return message;
}

SqliteConnection::SqliteConnection(const std::string& path) {
    StopMemoryStatistics();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
        std::string message = SqliteErrorText(_db);
        sqlite3_close(_db);
        throw StorageError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(_db, BUSY_TIMEOUT_MS);
    ExecuteScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, statement] : _statements) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(_db);
}

void SqliteConnection::Fail(std::string_view what) const {
    throw StorageError(std::string(what) + ": " + SqliteErrorText(_db));
}

SqliteConnection::Recent& SqliteConnection::RecentAt(const char* text) {
    auto address = reinterpret_cast<std::uintptr_t>(text);
    return _recent[(address ^ (address >> 7)) % _recent.size()];
}

sqlite3_stmt* SqliteConnection::Prepared(std::string_view sql) {
    Recent& recent = RecentAt(sql.data());
    if (recent.sql && *recent.sql == sql) {
        return recent.statement;
    }
    auto found = _statements.find(sql);
    if (found == _statements.end()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql.data(), static_cast<int>(sql.size()), &statement,
                               nullptr) != SQLITE_OK) {
            Fail("cannot prepare statement");
        }
        found = _statements.emplace(std::string(sql), statement).first;
    }
    recent = {&found->first, found->second};
    return found->second;
}

std::vector<SqlRow> SqliteConnection::Query(std::string_view sql, SqlParams params) {
    sqlite3_stmt* statement = Prepared(sql);
    sqlite3_reset(statement);  // in case a run before was cut short
    // Every parameter of a statement is bound on every run, so none is left from the one
    // before; the texts outlive the run, so SQLite need not copy them.
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(statement)) {
        throw StorageError(fmt::format("the statement takes {} parameters, not {}: {}",
                                       sqlite3_bind_parameter_count(statement), params.size(),
                                       sql));
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        int index = static_cast<int>(i) + 1;
        const auto* text = std::get_if<std::string_view>(&params[i]);
        // An empty view may hold no pointer, which SQLite would take for NULL.
        int result = text ? sqlite3_bind_text(statement, index, text->empty() ? "" : text->data(),
                                              static_cast<int>(text->size()), SQLITE_STATIC)
                          : sqlite3_bind_int64(statement, index, std::get<std::int64_t>(params[i]));
        if (result != SQLITE_OK) {
            sqlite3_reset(statement);
            Fail("cannot bind parameter");
        }
    }
    std::vector<SqlRow> rows;
    int columns = sqlite3_column_count(statement);
    for (;;) {
        int step = sqlite3_step(statement);
        if (step == SQLITE_DONE) {
            break;
        }
        if (step != SQLITE_ROW) {
            sqlite3_reset(statement);
            Fail("statement failed");
        }
        SqlRow::Columns values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            values.push_back(ColumnText(statement, column));
        }
        rows.emplace_back(std::move(values));
    }
    sqlite3_reset(statement);
    return rows;
}

void SqliteConnection::ExecuteScript(std::string_view sql) {
    if (sqlite3_exec(_db, std::string(sql).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail("statement failed");
    }
}

}  // namespace frogjump::server
