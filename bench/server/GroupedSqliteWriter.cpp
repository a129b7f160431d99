/*
 * Measures how fast one thread can commit contributions to SQLite when many share a transaction.
 * The storage is first opened and closed through the server's code, which leaves a database file
 * with its tables; a new thread then pins itself, opens that file and repeats the same prepared
 * statements until the time is up or the stop flag is set. Errors travel as exceptions from the
 * SQLite wrappers to that thread's handler, and from there to the caller.
 */
#include "bench/server/GroupedSqliteWriter.h"

#include <fmt/format.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "server/Server.h"

namespace frogjump::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The statements of one "contribute" of one second by a player who has banked nothing: the
// counter is read once per transaction (the server keeps it for its group), everything else
// once per call.
constexpr const char* READ_COUNTER = "SELECT value FROM meta WHERE name = 'totalSeconds'";
constexpr const char* READ_PLAYER =
    "SELECT uid, display_name, avatar_url, balance, contribution FROM players WHERE uid = ?1";
constexpr const char* READ_ALLOWANCE = "SELECT milliseconds, at FROM allowances WHERE uid = ?1";
constexpr const char* WRITE_ALLOWANCE =
    "INSERT INTO allowances (uid, milliseconds, at) VALUES (?1, ?2, ?3) ON CONFLICT (uid) DO "
    "UPDATE SET milliseconds = excluded.milliseconds, at = excluded.at";
constexpr const char* WRITE_COUNTER =
    "INSERT INTO meta (name, value) VALUES ('totalSeconds', ?1) ON CONFLICT (name) DO UPDATE "
    "SET value = excluded.value";
// ?1 serves as both uid and display name, so a call binds two values for five columns.
constexpr const char* WRITE_PLAYER =
    "INSERT INTO players (uid, display_name, avatar_url, balance, contribution) VALUES (?1, ?1, "
    "'', 0, ?2) ON CONFLICT (uid) DO UPDATE SET display_name = excluded.display_name, "
    "avatar_url = excluded.avatar_url, balance = excluded.balance, contribution = "
    "excluded.contribution";
constexpr const char* ADD_CONTRIBUTION =
    "INSERT INTO contributions (uid, contribution, at) VALUES (?1, 1, ?2)";

// Owns one connection, opened without SQLite's own locking (NOMUTEX), so one thread at a time may
// use it; here it is created, used and closed on the writer's thread.
class Database {
  public:
    explicit Database(const std::filesystem::path& file) {
        // Without SQLITE_OPEN_CREATE a missing file is an error, so the tables have to be created
        // before this runs.
        if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            Fail("cannot open " + file.string());
        }
        // As the server's own connections.
        Execute("PRAGMA journal_mode=WAL");
        // In WAL mode FULL syncs the log at each commit, a cost that the calls of one transaction
        // share.
        Execute("PRAGMA synchronous=FULL");
    }
    ~Database() { sqlite3_close(_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Handle() const { return _db; }

    void Execute(const char* sql) {
        if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail(sql);
        }
    }

    // Reads the connection's latest error, so call it before another SQLite call on the same
    // connection replaces the message.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(fmt::format("anchor writer: {}: {}", what, sqlite3_errmsg(_db)));
    }

  private:
    sqlite3* _db = nullptr;
};

// A prepared statement that is run many times. It must be destroyed before its Database, because
// sqlite3_close refuses to close a connection that still has statements.
class Statement {
  public:
    Statement(Database& database, const char* sql) : _database(database) {
        if (sqlite3_prepare_v3(database.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &_statement,
                               nullptr) != SQLITE_OK) {
            database.Fail(sql);
        }
    }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so `text` must live until
    // Run() returns. A temporary is fine when Bind and Run stand in one expression, as with the
    // formatted counter below.
    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(_statement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(_statement, index, value);
        return *this;
    }
    // Runs the statement; the first column of its first row, 0 when it has none.
    std::int64_t Run() {
        std::int64_t first = 0;
        int step = 0;
        while ((step = sqlite3_step(_statement)) == SQLITE_ROW) {
            first = first == 0 ? sqlite3_column_int64(_statement, 0) : first;
        }
        // A reset keeps the bindings, so text bound earlier must be bound again before the next
        // Run(), when its pointer may no longer be valid.
        sqlite3_reset(_statement);
        if (step != SQLITE_DONE) {
            _database.Fail(sqlite3_sql(_statement));
        }
        return first;
    }

  private:
    Database& _database;
    sqlite3_stmt* _statement = nullptr;
};

// RUSAGE_THREAD covers the calling thread alone, so both readings of a difference must be taken on
// the same thread.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Affinity is set for the calling thread (pid 0), so the rest of the tool keeps its CPUs. An empty
// list leaves the inherited CPUs as they are.
void PinThisThread(const std::vector<int>& cpus) {
    if (cpus.empty()) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) {
        CPU_SET(cpu, &set);
    }
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        throw std::runtime_error("the CPUs of --cpus are not available to this tool");
    }
}

// `players` must be at least 1, as it is the divisor that picks the player. With 64 players and
// 100 calls per commit, the first transaction ends on player 35 and the second begins with player
// 36.
GroupedWriterResult Run(const std::filesystem::path& file, int players, int callsPerCommit,
                        std::chrono::seconds duration, const std::atomic<bool>& stop) {
    // Declared before the statements, so that it is destroyed after them.
    Database database(file);
    Statement readCounter(database, READ_COUNTER);
    Statement readPlayer(database, READ_PLAYER);
    Statement readAllowance(database, READ_ALLOWANCE);
    Statement writeAllowance(database, WRITE_ALLOWANCE);
    Statement writeCounter(database, WRITE_COUNTER);
    Statement writePlayer(database, WRITE_PLAYER);
    Statement addContribution(database, ADD_CONTRIBUTION);
    std::vector<std::string> uids;
    std::vector<std::int64_t> contributions(players, 0);
    for (int i = 0; i < players; ++i) {
        uids.push_back(fmt::format("anchor{}", i));
    }
    GroupedWriterResult result;
    double cpuBefore = ThreadCpuSeconds();
    auto start = Clock::now();
    auto end = start + duration;
    // Time and `stop` are checked between transactions only, so a transaction once begun is
    // committed whole and the calls in a returned result are all committed.
    while (!stop && Clock::now() < end) {
        // IMMEDIATE takes the write lock at the start, so no other writer can change the counter
        // between its read and the commit.
        database.Execute("BEGIN IMMEDIATE");
        // The counter is stored as text, which SQLite converts to an integer here; without a row
        // it starts from 0, and the first call writes 1.
        std::int64_t counter = readCounter.Run();
        for (int call = 0; call < callsPerCommit; ++call) {
            auto player = static_cast<std::size_t>(result.calls % players);
            const std::string& uid = uids[player];
            std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
            // The results of these two reads are dropped: the player's new total comes from
            // `contributions` in memory.
            readPlayer.Bind(1, uid).Run();
            readAllowance.Bind(1, uid).Run();
            writeAllowance.Bind(1, uid).Bind(2, std::int64_t{600'000}).Bind(3, now).Run();
            writeCounter.Bind(1, fmt::format("{}", ++counter)).Run();
            writePlayer.Bind(1, uid).Bind(2, ++contributions[player]).Run();
            addContribution.Bind(1, uid).Bind(2, now).Run();
            ++result.calls;
        }
        database.Execute("COMMIT");
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.cpuSeconds = ThreadCpuSeconds() - cpuBefore;
    return result;
}

}  // namespace

GroupedWriterResult RunGroupedSqliteWriter(const std::filesystem::path& dataDir,
                                           const std::vector<int>& cpus, int players,
                                           int callsPerCommit, std::chrono::seconds duration,
                                           const std::atomic<bool>& stop) {
    server::OpenStorage(dataDir, std::nullopt)->Close();  // the server's tables
    GroupedWriterResult result;
    std::exception_ptr failure;
    // An exception that left the thread's function would end the process, so it is kept and
    // rethrown after the join, which also makes `result` and `failure` readable here.
    std::thread writer([&] {
        try {
            PinThisThread(cpus);
            result = Run(server::SqliteFileIn(dataDir), players, callsPerCommit, duration, stop);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    writer.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

}  // namespace frogjump::bench
