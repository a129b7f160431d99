#include "server/storage/PostgresStorage.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include "server/Log.h"
#include "server/Metrics.h"
#include "server/storage/PostgresConnection.h"
#include "server/storage/PostgresGroup.h"

namespace frogjump::server {
namespace {

constexpr std::string_view CHANNEL = "frogjump_changes";
// Advisory lock keys: one for creating the tables, one whose exclusive side is held by each
// write transaction that runs one write at a time, so that nothing else writes meanwhile.
constexpr std::string_view SCHEMA_LOCK = "SELECT pg_advisory_lock(71510)";
constexpr std::string_view SCHEMA_UNLOCK = "SELECT pg_advisory_unlock(71510)";
constexpr std::string_view WRITE_LOCK = "SELECT pg_advisory_xact_lock(71511)";
// The writer waits for the database most of the time, and each wait is on the way of every
// call of its group: it takes a CPU back from the threads answering the calls at once.
constexpr std::uint64_t WRITER_SLICE_NS = 100'000;
// How long a transaction whose connection was lost may stay in progress before its outcome is
// taken as unknown: its backend ends it as soon as it notices the connection gone.
constexpr auto COMMIT_STATUS_WAIT = std::chrono::seconds(5);
constexpr auto COMMIT_STATUS_POLL = std::chrono::milliseconds(20);

// The group's calls start from the counter the last commit left, unless the group fetched a
// larger one: other processes add to it too, and only an operator lowers it, alone.
void StartFromCounter(GroupRows& rows, std::optional<std::int64_t> committed) {
    if (!committed) {
        return;
    }
    auto fetched = rows.meta.find("totalSeconds");
    std::optional<std::int64_t> stored = fetched != rows.meta.end() && fetched->second
                                             ? protocol::AsInt64(*fetched->second)
                                             : std::optional<std::int64_t>(0);
    if (stored) {
        rows.meta["totalSeconds"] = protocol::Json(std::max(*stored, *committed));
    }
}

}  // namespace

PostgresStorage::PostgresStorage(std::string url) : _url(std::move(url)) {
    Start(WRITER_SLICE_NS, true);
    _listener = std::thread([this] { ListenLoop(); });
}

PostgresStorage::~PostgresStorage() {
    Close();
}

void PostgresStorage::Close() {
    SqlStorage::Close();
    _listening = false;
    if (_listener.joinable()) {
        _listener.join();
    }
}

// The rows a write reads are learnt here, on the caller's thread, rather than on the writer's,
// where every call of a group would wait for them.
void PostgresStorage::Write(WriteFunction write, WriteDone done) {
    auto keys = std::make_shared<KeyRecorder>();
    bool together = keys->Learn(write);
    Queue({std::move(write), std::move(done), together ? std::move(keys) : nullptr});
}

std::unique_ptr<SqlConnection> PostgresStorage::Connect() {
    return std::make_unique<PostgresConnection>(_url);
}

void PostgresStorage::CreateSchema(SqlConnection& connection) {
    connection.Query(SCHEMA_LOCK);
    // One transaction: a database is either as it was or wholly as this version keeps it.
    connection.ExecuteScript("BEGIN");
    connection.ExecuteScript(
        SqlTree::Schema("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY", "TEXT COLLATE \"C\""));
    if (!connection
             .Query("SELECT 1 FROM information_schema.columns WHERE table_schema = "
                    "current_schema() AND table_name = 'sessions' AND column_name = 'display_name'")
             .empty()) {
        connection.ExecuteScript(SqlTree::AccountsFromSessions());
    }
    connection.ExecuteScript("COMMIT");
    // Tables made before keys were compared by bytes follow the database's collation (with an
    // ICU or en_US one, "B" sorts after "a"); ties in rankings then differ from SQLite's.
    auto collation = connection.Query(
        "SELECT COALESCE(collation_name, '') FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND table_name = 'players' AND column_name = 'uid'");
    if (!collation.empty() && collation[0].Text(0) != "C") {
        connection.ExecuteScript("ALTER TABLE players ALTER COLUMN uid TYPE TEXT COLLATE \"C\"");
    }
    connection.Query(SCHEMA_UNLOCK);
}

void PostgresStorage::BeginWrite(SqlConnection& connection) {
    static_cast<PostgresConnection&>(connection).Begin();
    connection.Query(WRITE_LOCK);
}

// The transaction's status is asked on a new connection, by the id its Begin read.
SqlStorage::LostCommit PostgresStorage::FateOfLostCommit(SqlConnection& lost) {
    std::optional<std::int64_t> transaction = static_cast<PostgresConnection&>(lost).Transaction();
    if (!transaction) {
        return LostCommit::UNKNOWN;
    }
    try {
        PostgresConnection asking(_url);
        auto deadline = std::chrono::steady_clock::now() + COMMIT_STATUS_WAIT;
        for (;;) {
            std::string status =
                asking.Query("SELECT COALESCE(txid_status($1)::text, 'unknown')", {*transaction})
                    .at(0)
                    .Text(0);
            if (status == "committed" || status == "aborted") {
                LogLine("lost the connection to PostgreSQL after a commit was sent; it " +
                        std::string(status == "committed" ? "went through" : "did not"));
                return status == "committed" ? LostCommit::COMMITTED : LostCommit::LOST;
            }
            if (status != "in progress" || std::chrono::steady_clock::now() >= deadline) {
                LogLine(LogLevel::Warning,
                        "lost the connection to PostgreSQL after a commit was sent; the "
                        "transaction is " +
                            status + ", so its calls are answered as unavailable");
                return LostCommit::UNKNOWN;
            }
            std::this_thread::sleep_for(COMMIT_STATUS_POLL);
        }
    } catch (const StorageError& error) {
        LogLine(LogLevel::Error,
                std::string("cannot tell whether a commit whose answer was lost went through: ") +
                    error.what());
        return LostCommit::UNKNOWN;
    }
}

// Changes reach the other processes through the listener connection (SendPendingNotification).
void PostgresStorage::BeforeCommit(SqlConnection&, ChangeSet) {}

void PostgresStorage::AfterCommit(ChangeSet changes) {
    {
        std::lock_guard lock(_unsentMutex);
        _unsent |= changes;
    }
    NotifyListeners(changes);
}

ChangeSet PostgresStorage::RunGroup(const std::vector<PendingWrite>& batch,
                                    std::vector<WriteOutcome>& outcomes) {
    ChangeSet changes = 0;
    for (std::size_t next = 0; next < batch.size();) {
        KeyRecorder keys;
        std::vector<std::size_t> run;
        bool together = batch[next].keys != nullptr;
        for (; next < batch.size() && (batch[next].keys != nullptr) == together; ++next) {
            if (together) {
                keys.Add(*batch[next].keys);
            }
            run.push_back(next);
        }
        std::optional<ChangeSet> ran;
        if (together) {
            ran = RunTogether(batch, run, keys, outcomes);
        }
        changes |= ran ? *ran : RunOneByOne(batch, run, outcomes);
    }
    return changes;
}

PostgresConnection& PostgresStorage::Connection(int which) {
    if (which == 0) {
        return static_cast<PostgresConnection&>(Writer());
    }
    if (!_second) {
        _second = std::make_unique<PostgresConnection>(_url);
    }
    return *_second;
}

// Before a group opens on it: a connection that went while idle (a restarted database) is
// replaced, so that the group need not fail on it.
PostgresConnection& PostgresStorage::LiveConnection(int which) {
    if (!Connection(which).Healthy()) {
        if (which == 0) {
            ReconnectWriter();
        } else {
            _second.reset();
        }
    }
    return Connection(which);
}

// A connection that cannot roll back is gone; it is replaced.
SqlStorage::LostCommit PostgresStorage::RollBack(int connection, bool commitSent) {
    PostgresConnection* sql = nullptr;
    try {
        sql = &Connection(connection);
        if (sql->Owes()) {
            try {
                sql->Results();  // answers no longer wanted
            } catch (const StorageError&) {
                // the rollback tells whether the connection is still there
            }
        }
        sql->Query("ROLLBACK", {});
        return LostCommit::ROLLED_BACK;
    } catch (const StorageError& error) {
        LogLine(LogLevel::Error, std::string("storage failed: ") + error.what());
        LostCommit fate = commitSent && sql != nullptr ? FateOfLostCommit(*sql) : LostCommit::LOST;
        if (connection == 0) {
            ReconnectWriter();
        } else {
            _second.reset();
        }
        return fate;
    }
}

// Groups of calls take turns on two connections: while one group commits, the next takes its
// locks, fetches its rows, runs its calls from the counter that commit will leave (so that each
// call answers the counter as it stands after it) and sends their changes; its own commit goes
// once the commit before is answered. Whatever cannot go this way (other writes, a row nobody
// fetched, a failure) lands the group in flight and runs the slow way.
void PostgresStorage::RunBatch(std::vector<PendingWrite> batch) {
    std::optional<Flight> flight;
    std::optional<std::int64_t> counter;  // as the last commit left it
    while (!batch.empty()) {
        KeyRecorder keys;
        bool together = std::all_of(batch.begin(), batch.end(), [&](const PendingWrite& write) {
            if (write.keys) {
                keys.Add(*write.keys);
            }
            return write.keys != nullptr;
        });
        if (!together) {
            break;
        }
        // A commit already answered lands first, so that its callers need not wait for the
        // next group to open.
        if (flight && Connection(flight->connection).Answering()) {
            Land(flight, counter, std::nullopt);
        }
        int connection = flight ? 1 - flight->connection : 0;
        std::optional<GroupRows> rows;
        try {
            PostgresConnection& sql = LiveConnection(connection);
            rows = OpenGroup(sql, keys, [&] { return LandWhileOpening(sql, flight, counter); });
        } catch (const StorageError& error) {
            LogLine(LogLevel::Error, std::string("storage failed: ") + error.what());
            RollBack(connection);
            break;
        }
        if (!rows) {
            continue;  // its group was rolled back: open it again
        }
        // The calls start from the counter the commit in flight will leave; when that commit
        // fails, the group is rolled back and opened again.
        StartFromCounter(*rows, flight && flight->counterLeft ? flight->counterLeft : counter);
        std::optional<Flight> next = SendCalls(connection, batch, std::move(*rows));
        if (!next) {
            break;
        }
        if (!Land(flight, counter, connection)) {
            batch = std::move(next->batch);  // rolled back: open it again
            continue;
        }
        if (!Commit(*next)) {
            batch = std::move(next->batch);
            break;
        }
        std::size_t size = next->batch.size();
        flight = std::move(next);
        // The next group opens once the callers answered last come back, or when the commit
        // is answered, whichever is first.
        PostgresConnection& committing = Connection(flight->connection);
        while (!committing.Answering() &&
               !WaitForQueuedOrReadable(size, PQsocket(committing.Native()))) {
        }
        batch = TakeQueued();
    }
    Land(flight, counter, std::nullopt);
    if (!batch.empty()) {
        SqlStorage::RunBatch(std::move(batch));
    }
}

// Runs the calls of `batch` from `rows` and sends their changes on `connection`, so that the
// database runs them at once; the commit is for Commit. nullopt when that failed and the group
// was rolled back; the batch is left as it was then.
std::optional<PostgresStorage::Flight> PostgresStorage::SendCalls(int connection,
                                                                  std::vector<PendingWrite>& batch,
                                                                  GroupRows rows) {
    GroupCache group(std::move(rows));
    std::vector<WriteOutcome> outcomes;
    try {
        for (const PendingWrite& write : batch) {
            outcomes.push_back(group.Run(write.write));
        }
        PostgresConnection& sql = Connection(connection);
        SendGroupChanges(sql, group);
        sql.Push();
    } catch (const std::runtime_error&) {  // GroupMiss or StorageError
        RollBack(connection);
        return std::nullopt;
    }
    return Flight{connection, std::move(batch), std::move(outcomes), group.Changes(),
                  group.CounterLeft()};
}

// Sends the commit of a group whose changes were sent. False when that failed and the group
// was rolled back.
bool PostgresStorage::Commit(Flight& group) {
    try {
        PostgresConnection& sql = Connection(group.connection);
        BeforeCommit(sql, group.changes);
        sql.Send("COMMIT", {});
        sql.Sync();
        return true;
    } catch (const StorageError&) {
        RollBack(group.connection);
        return false;
    }
}

// Waits for the answer to the group opening on `opening`; the flight lands meanwhile if its
// commit is answered first. False when it failed and the opening group was rolled back.
bool PostgresStorage::LandWhileOpening(PostgresConnection& opening, std::optional<Flight>& flight,
                                       std::optional<std::int64_t>& counter) {
    if (!flight) {
        return true;
    }
    PostgresConnection& committing = Connection(flight->connection);
    std::array<pollfd, 2> sockets{pollfd{PQsocket(opening.Native()), POLLIN, 0},
                                  pollfd{PQsocket(committing.Native()), POLLIN, 0}};
    // An error is for the reads to report.
    if (poll(sockets.data(), sockets.size(), -1) <= 0 || sockets[0].revents != 0) {
        return true;  // the rows first: the flight lands after them
    }
    return Land(flight, counter, 1 - flight->connection);
}

// Reads the answer to the flight's commit and delivers its outcomes. When the database refused
// one of its statements, the group `open` (if any) is rolled back first, so that the flight's
// writes can run one by one; returns false then.
bool PostgresStorage::Land(std::optional<Flight>& flight, std::optional<std::int64_t>& counter,
                           std::optional<int> open) {
    if (!flight) {
        return true;
    }
    Flight landing = std::move(*flight);
    flight.reset();
    try {
        Connection(landing.connection).Results();
        if (landing.counterLeft) {
            counter = landing.counterLeft;
        }
        Metrics::Shared().CountCommit(landing.batch.size());
        Deliver(std::move(landing.batch), std::move(landing.outcomes), landing.changes);
        return true;
    } catch (const StorageError& error) {
        Metrics::Shared().CountStorageError();
        counter.reset();
        if (open) {
            RollBack(*open);
        }
        std::size_t count = landing.batch.size();
        std::vector<WriteOutcome> outcomes(
            count, protocol::CallError(protocol::Status::Unavailable,
                                       std::string("storage failed: ") + error.what()));
        ChangeSet changes = 0;
        LostCommit fate = RollBack(landing.connection, true);
        if (fate == LostCommit::COMMITTED) {
            Metrics::Shared().CountCommit(count);
            outcomes = std::move(landing.outcomes);
            changes = landing.changes;
        } else if (fate != LostCommit::UNKNOWN) {
            // Nothing was committed; one by one, a refused statement fails only its call.
            std::vector<std::size_t> all(count);
            for (std::size_t i = 0; i < count; ++i) {
                all[i] = i;
            }
            changes = RunOneByOne(landing.batch, all, outcomes);
        }
        // Otherwise nobody can tell whether the commit went through: not run again.
        Deliver(std::move(landing.batch), std::move(outcomes), changes);
        return !open;
    }
}

// nullopt when the run was rolled back and must run one by one.
std::optional<ChangeSet> PostgresStorage::RunTogether(const std::vector<PendingWrite>& batch,
                                                      const std::vector<std::size_t>& which,
                                                      const KeyRecorder& keys,
                                                      std::vector<WriteOutcome>& outcomes) {
    auto& sql = static_cast<PostgresConnection&>(Writer());
    std::string failure;
    std::vector<WriteOutcome> ran;
    ChangeSet changes = 0;
    auto committed = [&] {
        for (std::size_t k = 0; k < which.size(); ++k) {
            outcomes[which[k]] = std::move(ran[k]);
        }
        Metrics::Shared().CountCommit(which.size());
        return changes;
    };
    bool committing = false;
    try {
        GroupCache group(std::move(*OpenGroup(sql, keys)));
        for (std::size_t i : which) {
            ran.push_back(group.Run(batch[i].write));
        }
        changes = group.Changes();
        SendGroupChanges(sql, group);
        BeforeCommit(sql, changes);
        sql.Send("COMMIT", {});
        committing = true;
        sql.Exchange();
        return committed();
    } catch (const GroupMiss& miss) {
        failure = miss.what();
    } catch (const StorageError& error) {
        // Most likely a statement the database refused: one by one, it fails only its call.
        failure = error.what();
    }
    try {
        sql.Query("ROLLBACK", {});
        return std::nullopt;
    } catch (const StorageError& error) {
        // The connection is gone, perhaps after the commit was sent: the database tells whether
        // the writes stand or may run again; when it cannot, they are not run again.
        Metrics::Shared().CountStorageError();
        LogLine(LogLevel::Error, std::string("storage failed: ") + error.what());
        LostCommit fate = committing ? FateOfLostCommit(sql) : LostCommit::LOST;
        ReconnectWriter();
        if (fate == LostCommit::COMMITTED) {
            return committed();
        }
        if (fate != LostCommit::UNKNOWN) {
            return std::nullopt;  // nothing was committed: one by one on the new connection
        }
        LogLine(LogLevel::Error, "storage failed: " + failure);
        for (std::size_t i : which) {
            outcomes[i] = protocol::CallError(protocol::Status::Unavailable,
                                              std::string(STORAGE_UNAVAILABLE));
        }
        return 0;
    }
}

// Every process hears the others' commits through LISTEN.
void PostgresStorage::LookForForeignChanges(SqlConnection&) {}

// Word of another process's commit comes by notification, within NOTIFY_INTERVAL of it and
// the time it takes to arrive; while no connection listens, none comes.
bool PostgresStorage::HeardOfForeignChanges() {
    return _heard;
}

// The other processes hear of this one's commits from here. Whether there was anything to send.
bool PostgresStorage::SendPendingNotification(PostgresConnection& connection) {
    ChangeSet changes = 0;
    {
        std::lock_guard lock(_unsentMutex);
        changes = std::exchange(_unsent, 0);
    }
    if (changes == 0) {
        return false;
    }
    try {
        connection.Query("SELECT pg_notify($1, $2)",
                         {std::string(CHANNEL), static_cast<std::int64_t>(changes)});
    } catch (const StorageError&) {
        std::lock_guard lock(_unsentMutex);
        _unsent |= changes;  // for the next connection to send
        throw;
    }
    return true;
}

void PostgresStorage::ListenLoop() {
    while (_listening) {
        bool closed = ListenOnce();
        _heard = false;
        if (!closed && _listening) {
            LogLine(LogLevel::Warning, "PostgreSQL notification connection lost; reconnecting");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
}

// Listens until closed (true) or until the connection fails (false).
bool PostgresStorage::ListenOnce() {
    try {
        PostgresConnection connection(_url);
        connection.Query(std::string("LISTEN ") + std::string(CHANNEL), {});
        // A change may have been missed while no connection listened.
        NotifyListeners(ALL_NODES);
        _heard = true;
        PGconn* native = connection.Native();
        const int own = PQbackendPID(native);
        const int interval = static_cast<int>(NOTIFY_INTERVAL.count());
        auto nextSend = std::chrono::steady_clock::now();
        while (_listening) {
            pollfd descriptor{PQsocket(native), POLLIN, 0};
            if (poll(&descriptor, 1, interval) < 0 || !PQconsumeInput(native)) {
                return false;
            }
            while (PGnotify* notify = PQnotifies(native)) {
                std::string_view payload(notify->extra);
                ChangeSet changes = 0;
                std::from_chars(payload.data(), payload.data() + payload.size(), changes);
                bool foreign = notify->be_pid != own;
                PQfreemem(notify);
                if (foreign) {  // this process's listeners heard of its own changes at once
                    NotifyListeners(changes);
                }
            }
            // At most one per interval; what comes meanwhile goes with the next.
            auto now = std::chrono::steady_clock::now();
            if (now >= nextSend && SendPendingNotification(connection)) {
                nextSend = now + NOTIFY_INTERVAL;
            }
        }
        SendPendingNotification(connection);  // the last changes before the close
        return true;
    } catch (const StorageError& error) {
        LogLine(LogLevel::Error, std::string("storage failed: ") + error.what());
        return false;
    }
}

}  // namespace frogjump::server
