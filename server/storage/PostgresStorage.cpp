#include "server/storage/PostgresStorage.h"

#include <poll.h>

#include <algorithm>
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
// How often the writer looks whether the oldest group in flight is answered while it waits
// for calls.
constexpr auto QUEUE_POLL = std::chrono::microseconds(200);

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

PostgresStorage::PostgresStorage(std::string url, int groupsInFlight)
    : _url(std::move(url)), _groupConnections(std::max(groupsInFlight, 1)) {
    Start();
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

std::unique_ptr<SqlConnection> PostgresStorage::Connect() {
    return std::make_unique<PostgresConnection>(_url);
}

void PostgresStorage::CreateSchema(SqlConnection& connection) {
    connection.Query(SCHEMA_LOCK);
    connection.ExecuteScript(
        SqlTree::Schema("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY", "TEXT COLLATE \"C\""));
    // Tables made before keys were compared by bytes follow the database's collation (with an
    // ICU or en_US one, "B" sorts after "a"); ties in rankings then differ from SQLite's.
    auto collation = connection.Query(
        "SELECT COALESCE(collation_name, '') FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND table_name = 'players' AND column_name = 'uid'");
    if (!collation.empty() && collation[0].Text(0) != "C") {
        connection.ExecuteScript("ALTER TABLE players ALTER COLUMN uid TYPE TEXT COLLATE \"C\"");
    }
    connection.ExecuteScript(AWAIT_GROUP_FUNCTION);
    connection.Query(SCHEMA_UNLOCK);
}

void PostgresStorage::BeginWrite(SqlConnection& connection) {
    connection.Send("BEGIN");
    connection.Query(WRITE_LOCK);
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
        bool together = keys.Learn(batch[next].write);
        run.push_back(next++);
        for (; next < batch.size(); ++next) {
            KeyRecorder own;
            if (own.Learn(batch[next].write) != together) {
                break;
            }
            keys.Add(own);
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

PostgresConnection& PostgresStorage::Connection(std::size_t which) {
    if (which == 0) {
        return static_cast<PostgresConnection&>(Writer());
    }
    if (!_groupConnections[which]) {
        _groupConnections[which] = std::make_unique<PostgresConnection>(_url);
    }
    return *_groupConnections[which];
}

// False when the connection is gone; it is replaced.
bool PostgresStorage::RollBack(std::size_t connection) {
    try {
        Connection(connection).Query("ROLLBACK", {});
        return true;
    } catch (const StorageError& error) {
        LogLine(error.what());
        if (connection == 0) {
            ReconnectWriter();
        } else {
            _groupConnections[connection].reset();
        }
        return false;
    }
}

// A connection no group in flight uses; the oldest group lands first when there is none.
std::size_t PostgresStorage::FreeConnection(Flights& flights) {
    for (;;) {
        for (std::size_t connection = 0; connection < _groupConnections.size(); ++connection) {
            if (std::none_of(
                    flights.groups.begin(), flights.groups.end(),
                    [&](const Flight& flight) { return flight.connection == connection; })) {
                return connection;
            }
        }
        Land(flights, 1);
    }
}

// Groups of calls go out one after another on several connections, each opened, run from the
// counter the group before it left and sent with its commit without waiting for the ones before
// to be answered: the database flushes their commits together. Whatever cannot go this way
// (other writes, a row nobody fetched, a failure) lands the groups in flight and runs the slow
// way.
void PostgresStorage::RunBatch(std::vector<PendingWrite> batch) {
    Flights flights;
    for (;;) {
        LandAnswered(flights);
        if (batch.empty()) {
            batch = TakeQueued();
        }
        if (batch.empty()) {
            if (flights.groups.empty()) {
                return;
            }
            WaitForQueued(1, QUEUE_POLL);
            continue;
        }
        KeyRecorder keys;
        bool together = std::all_of(batch.begin(), batch.end(), [&](const PendingWrite& write) {
            KeyRecorder own;
            bool keeps = own.Learn(write.write);
            keys.Add(own);
            return keeps;
        });
        if (!together || !Send(flights, FreeConnection(flights), batch, keys)) {
            break;
        }
    }
    Land(flights, flights.groups.size());
    SqlStorage::RunBatch(std::move(batch));
}

// Opens a group of the batch's calls on the connection, runs them from the counter the newest
// group in flight leaves and sends their changes and the commit; the batch goes into the flight.
// False when it cannot go this way; nothing of it is then sent or left open.
bool PostgresStorage::Send(Flights& flights, std::size_t connection,
                           std::vector<PendingWrite>& batch, const KeyRecorder& keys) {
    try {
        PostgresConnection& sql = Connection(connection);
        OpenedGroup opened = OpenGroup(sql, keys);
        StartFromCounter(opened.rows, flights.counter);
        GroupCache group(std::move(opened.rows));
        std::vector<WriteOutcome> outcomes;
        for (const PendingWrite& write : batch) {
            outcomes.push_back(group.Run(write.write));
        }
        SendGroupChanges(sql, group);
        if (!flights.groups.empty()) {
            AwaitGroup(sql, flights.groups.back().transaction);
        }
        sql.Send("COMMIT", {});
        sql.Sync();
        if (auto left = group.CounterLeft()) {
            flights.counter = left;
        }
        flights.groups.push_back(Flight{connection, std::move(batch), std::move(outcomes),
                                        group.Changes(), std::move(opened.transaction)});
        batch.clear();
        return true;
    } catch (const std::runtime_error& error) {  // GroupMiss or StorageError
        LogLine(error.what());
        RollBack(connection);
        return false;
    }
}

// Lands the oldest groups in flight whose commits are answered.
void PostgresStorage::LandAnswered(Flights& flights) {
    while (!flights.groups.empty() && Connection(flights.groups.front().connection).Answering()) {
        Land(flights, 1);
    }
}

// Reads the answers to the commits of the `count` oldest groups in flight and delivers their
// outcomes. A group the database refused fails every group in flight after it (they ran from
// what it left; see AwaitGroup), so then all of them land, and each that was not committed runs
// again one write at a time, in their order.
void PostgresStorage::Land(Flights& flights, std::size_t count) {
    struct Failed {
        Flight flight;
        std::string failure;
        bool rolledBack = false;
    };
    std::vector<Failed> failed;
    for (std::size_t landed = 0; !flights.groups.empty() && (landed < count || !failed.empty());
         ++landed) {
        Flight flight = std::move(flights.groups.front());
        flights.groups.pop_front();
        try {
            Connection(flight.connection).Results();
            Metrics::Shared().CountCommit(flight.batch.size());
            Deliver(std::move(flight.batch), std::move(flight.outcomes), flight.changes);
        } catch (const StorageError& error) {
            Metrics::Shared().CountStorageError();
            flights.counter.reset();
            bool rolledBack = RollBack(flight.connection);
            failed.push_back({std::move(flight), error.what(), rolledBack});
        }
    }
    if (flights.groups.empty()) {
        flights.counter.reset();  // the next group starts from the stored counter
    }
    for (Failed& group : failed) {
        RunAgain(group.flight, group.failure, group.rolledBack);
    }
}

// Runs a refused group's writes one by one: a refused statement fails only its own call. When
// its connection went, perhaps after the commit, they are not run again.
void PostgresStorage::RunAgain(Flight& flight, const std::string& failure, bool rolledBack) {
    std::size_t count = flight.batch.size();
    std::vector<WriteOutcome> outcomes(
        count, protocol::CallError(protocol::Status::Unavailable, "storage failed: " + failure));
    ChangeSet changes = 0;
    if (rolledBack) {
        std::vector<std::size_t> all(count);
        for (std::size_t i = 0; i < count; ++i) {
            all[i] = i;
        }
        changes = RunOneByOne(flight.batch, all, outcomes);
    }
    Deliver(std::move(flight.batch), std::move(outcomes), changes);
}

// nullopt when the run was rolled back and must run one by one.
std::optional<ChangeSet> PostgresStorage::RunTogether(const std::vector<PendingWrite>& batch,
                                                      const std::vector<std::size_t>& which,
                                                      const KeyRecorder& keys,
                                                      std::vector<WriteOutcome>& outcomes) {
    auto& sql = static_cast<PostgresConnection&>(Writer());
    std::string failure;
    try {
        GroupCache group(OpenGroup(sql, keys).rows);
        std::vector<WriteOutcome> ran;
        for (std::size_t i : which) {
            ran.push_back(group.Run(batch[i].write));
        }
        SendGroupChanges(sql, group);
        BeforeCommit(sql, group.Changes());
        sql.Send("COMMIT", {});
        sql.Exchange();
        for (std::size_t k = 0; k < which.size(); ++k) {
            outcomes[which[k]] = std::move(ran[k]);
        }
        Metrics::Shared().CountCommit(which.size());
        return group.Changes();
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
        // The connection is gone, perhaps after the commit was sent: the writes may or may not
        // have been committed, so they are not run again.
        Metrics::Shared().CountStorageError();
        LogLine(error.what());
        ReconnectWriter();
        for (std::size_t i : which) {
            outcomes[i] =
                protocol::CallError(protocol::Status::Unavailable, "storage failed: " + failure);
        }
        return 0;
    }
}

// Every process hears the others' commits through LISTEN.
void PostgresStorage::LookForForeignChanges(SqlConnection&) {}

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
        if (!ListenOnce() && _listening) {
            LogLine("PostgreSQL notification connection lost; reconnecting");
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
        LogLine(error.what());
        return false;
    }
}

}  // namespace frogjump::server
