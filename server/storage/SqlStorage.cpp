#include "server/storage/SqlStorage.h"

#include <poll.h>

#include <array>
#include <chrono>
#include <utility>

#include "server/Log.h"
#include "server/Metrics.h"
#include "server/ThreadScheduling.h"

namespace frogjump::server {

using protocol::Status;

namespace {

// The longest an idle writer sleeps before it looks for foreign changes; a queued write wakes it
// sooner.
constexpr auto FOREIGN_CHANGE_POLL = std::chrono::seconds(1);

}  // namespace

SqlStorage::~SqlStorage() {
    // The derived part is already destroyed here, and the writer thread calls its virtual methods,
    // so a derived destructor has to call Close first. This second call then finds no thread to
    // join.
    Close();
}

void SqlStorage::Start(std::uint64_t writerSliceNs, bool mayStartDown) {
    if (mayStartDown) {
        TryOpen();
    } else {
        Open();
    }
    _writerThread = std::thread([this, writerSliceNs] {
        if (writerSliceNs != 0) {
            ScheduleThisThread(0, writerSliceNs);  // without it, only later
        }
        WriterLoop();
    });
}

void SqlStorage::Open() {
    std::unique_ptr<SqlConnection> writer = Connect();
    CreateSchema(*writer);
    LookForForeignChanges(*writer);  // the starting point
    _writer = std::move(writer);
}

bool SqlStorage::TryOpen() {
    try {
        Open();
        if (std::exchange(_unreachable, false)) {
            LogLine("the database answers again");
        }
        return true;
    } catch (const StorageError& error) {
        if (!std::exchange(_unreachable, true)) {
            LogLine(LogLevel::Error,
                    std::string("the database is not reachable; writes are refused as "
                                "unavailable until it is: ") +
                        error.what());
        }
        return false;
    }
}

void SqlStorage::Close() {
    {
        std::lock_guard lock(_queueMutex);
        _closing = true;
    }
    _queueChanged.notify_all();
    // The writer may be asleep in poll instead of on the condition variable, and poll notices only
    // a descriptor.
    _queueSignal.Raise();
    if (_writerThread.joinable()) {
        _writerThread.join();
    }
}

void SqlStorage::Read(const std::function<void(TreeReader&)>& read) {
    std::unique_ptr<SqlConnection> connection = BorrowReader();
    // A connection that failed is dropped rather than handed to the next reader.
    try {
        SqlTree tree(*connection);
        read(tree);
    } catch (const StorageError&) {
        // One the database dropped while it waited in the pool (a restart, a failover) fails
        // its first statement: the read runs again once, on a new connection.
        if (connection->Healthy()) {
            throw;
        }
        connection = Connect();
        SqlTree tree(*connection);
        read(tree);
    }
    ReturnReader(std::move(connection));
}

// A pooled connection the database dropped meanwhile is found out by its read (see Read).
std::unique_ptr<SqlConnection> SqlStorage::BorrowReader() {
    {
        std::lock_guard lock(_readersMutex);
        if (!_readers.empty()) {
            auto connection = std::move(_readers.back());
            _readers.pop_back();
            return connection;
        }
    }
    return Connect();
}

void SqlStorage::ReturnReader(std::unique_ptr<SqlConnection> connection) {
    std::lock_guard lock(_readersMutex);
    _readers.push_back(std::move(connection));
}

void SqlStorage::Write(WriteFunction write, WriteDone done) {
    Queue({std::move(write), std::move(done), nullptr});
}

void SqlStorage::Queue(PendingWrite write) {
    {
        std::lock_guard lock(_queueMutex);
        // Close sets the flag under the same lock, so a write either enters the queue in time to
        // be drained or is refused below.
        if (!_closing) {
            _queue.push_back(std::move(write));
            _queueChanged.notify_one();
            // With _wakeAt at 3, the third queued write raises the signal and resets the
            // threshold, so a fourth does not raise it again.
            if (_wakeAt != 0 && _queue.size() >= _wakeAt) {
                _wakeAt = 0;
                _queueSignal.Raise();
            }
            return;
        }
    }
    // Called without the lock, so the callback may queue another write without deadlocking.
    write.done(protocol::CallError(Status::Unavailable, "the server is shutting down"));
}

void SqlStorage::SetDelivery(Delivery delivery) {
    _delivery = std::move(delivery);
}

void SqlStorage::Subscribe(ChangeListener listener) {
    std::lock_guard lock(_listenersMutex);
    _listeners.push_back(std::move(listener));
}

std::optional<std::uint64_t> SqlStorage::Generation(ChangeSet nodes) {
    if (!HeardOfForeignChanges()) {
        return std::nullopt;
    }
    // Each count only grows, so their sum holds exactly while every one of them does.
    std::uint64_t sum = 0;
    for (std::size_t node = 0; node < _generations.size(); ++node) {
        if ((nodes >> node) & 1u) {
            sum += _generations[node].load(std::memory_order_acquire);
        }
    }
    return sum;
}

void SqlStorage::MoveGenerations(ChangeSet changes) {
    for (std::size_t node = 0; node < _generations.size(); ++node) {
        if ((changes >> node) & 1u) {
            _generations[node].fetch_add(1, std::memory_order_acq_rel);
        }
    }
}

void SqlStorage::NotifyListeners(ChangeSet changes) {
    MoveGenerations(changes);
    std::vector<ChangeListener> listeners;
    {
        std::lock_guard lock(_listenersMutex);
        listeners = _listeners;
    }
    for (const ChangeListener& listener : listeners) {
        listener(changes);
    }
}

void SqlStorage::WriterLoop() {
    for (;;) {
        std::vector<PendingWrite> batch;
        {
            std::unique_lock lock(_queueMutex);
            _queueChanged.wait_for(lock, FOREIGN_CHANGE_POLL,
                                   [this] { return _closing || !_queue.empty(); });
            if (_closing && _queue.empty()) {
                return;  // every queued write has been answered
            }
            batch.swap(_queue);
        }
        if (!_writer && !TryOpen()) {
            FailWhileDown(std::move(batch));
            continue;
        }
        if (!batch.empty()) {
            RunBatch(std::move(batch));
        }
        try {
            LookForForeignChanges(*_writer);
        } catch (const StorageError& error) {
            LogLine(LogLevel::Error, std::string("storage failed: ") + error.what());
        }
    }
}

void SqlStorage::FailWhileDown(std::vector<PendingWrite> batch) {
    if (batch.empty()) {
        return;
    }
    Metrics::Shared().CountStorageError();
    std::vector<WriteOutcome> outcomes(
        batch.size(), protocol::CallError(Status::Unavailable, "the database is not reachable"));
    Deliver(std::move(batch), std::move(outcomes), 0);
}

ChangeSet SqlStorage::RunGroup(const std::vector<PendingWrite>& batch,
                               std::vector<WriteOutcome>& outcomes) {
    std::vector<std::size_t> all(batch.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    return RunOneByOne(batch, all, outcomes);
}

std::vector<SqlStorage::PendingWrite> SqlStorage::TakeQueued() {
    std::vector<PendingWrite> batch;
    std::lock_guard lock(_queueMutex);
    batch.swap(_queue);
    return batch;
}

bool SqlStorage::WaitForQueuedOrReadable(std::size_t count, int socket) {
    {
        std::lock_guard lock(_queueMutex);
        if (_closing || _queue.size() >= count) {
            return true;
        }
        // Set under the lock that checked the size, so a write queued before poll begins still
        // raises the signal.
        _wakeAt = count;
    }
    std::array<pollfd, 2> waited{pollfd{_queueSignal.Descriptor(), POLLIN, 0},
                                 pollfd{socket, POLLIN, 0}};
    poll(waited.data(), waited.size(), -1);  // an error on the socket is for its reader
    std::lock_guard lock(_queueMutex);
    _wakeAt = 0;
    _queueSignal.Clear();
    // Counted again because poll also returns for the socket: with 3 writes queued, a count of 5
    // and a readable socket, this is false.
    return _closing || _queue.size() >= count;
}

void SqlStorage::RunBatch(std::vector<PendingWrite> batch) {
    // One outcome for each write, at the same index; Deliver relies on that pairing.
    std::vector<WriteOutcome> outcomes(batch.size(), protocol::CallError(Status::Internal, ""));
    ChangeSet changes = RunGroup(batch, outcomes);
    Deliver(std::move(batch), std::move(outcomes), changes);
}

void SqlStorage::Deliver(std::vector<PendingWrite> batch, std::vector<WriteOutcome> outcomes,
                         ChangeSet changes) {
    // Before any answer: a client told its write is done may read at once elsewhere.
    MoveGenerations(changes);
    auto answer = [batch = std::move(batch), outcomes = std::move(outcomes)]() mutable {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i].done(std::move(outcomes[i]));
        }
    };
    if (_delivery) {
        _delivery(std::move(answer));
    } else {
        answer();
    }
    if (changes != 0) {
        AfterCommit(changes);
    }
}

ChangeSet SqlStorage::RunOneByOne(const std::vector<PendingWrite>& batch,
                                  const std::vector<std::size_t>& which,
                                  std::vector<WriteOutcome>& outcomes, bool again) {
    if (!_writer->Healthy()) {
        ReconnectWriter();
    }
    SqlTree tree(*_writer);
    bool committing = false;
    try {
        BeginWrite(*_writer);
        for (std::size_t i : which) {
            outcomes[i] = RunOne(tree, batch[i].write, i == which.front());
        }
        committing = true;
        return CommitGroup(tree, which.size());
    } catch (const StorageError& error) {
        Metrics::Shared().CountStorageError();
        LostCommit fate = RollBackWriter(committing);
        if (fate == LostCommit::COMMITTED) {
            // Only the answer to the commit was lost: the outcomes stand.
            Metrics::Shared().CountCommit(which.size());
            return tree.Changes();
        }
        if (fate == LostCommit::LOST && again) {
            return RunOneByOne(batch, which, outcomes, false);
        }
        FailWrites(error, which, outcomes);
        return 0;
    }
}

ChangeSet SqlStorage::CommitGroup(SqlTree& tree, std::size_t calls) {
    // Named values put by the calls are still only in memory, so they must be written before the
    // commit or they would be lost.
    tree.SaveNamedValues();
    BeforeCommit(*_writer, tree.Changes());
    _writer->Query("COMMIT");
    Metrics::Shared().CountCommit(calls);
    return tree.Changes();
}

ChangeSet SqlStorage::FailGroup(const StorageError& error, const std::vector<std::size_t>& which,
                                std::vector<WriteOutcome>& outcomes) {
    Metrics::Shared().CountStorageError();
    RollBackWriter();
    FailWrites(error, which, outcomes);
    return 0;
}

void SqlStorage::FailWrites(const StorageError& error, const std::vector<std::size_t>& which,
                            std::vector<WriteOutcome>& outcomes) {
    LogLine(LogLevel::Error, std::string("storage failed: ") + error.what());
    for (std::size_t i : which) {
        outcomes[i] = protocol::CallError(Status::Unavailable, std::string(STORAGE_UNAVAILABLE));
    }
}

SqlStorage::LostCommit SqlStorage::RollBackWriter(bool commitSent) {
    try {
        _writer->Query("ROLLBACK");
        return LostCommit::ROLLED_BACK;
    } catch (const StorageError&) {
        // The connection itself may be gone (a restarted database server), so the next group
        // gets a new one.
        LostCommit fate = commitSent ? FateOfLostCommit(*_writer) : LostCommit::LOST;
        ReconnectWriter();
        return fate;
    }
}

protocol::CallError SqlStorage::FailureOf(const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const protocol::CallError*>(&error)) {
        return *refusal;
    }
    LogLine(LogLevel::Error, std::string("a call failed: ") + error.what());
    return protocol::CallError(Status::Internal, std::string(CALL_FAILED));
}

void SqlStorage::ReconnectWriter() {
    try {
        _writer = Connect();
    } catch (const StorageError& error) {
        LogLine(LogLevel::Error,
                std::string("storage failed: ") + error.what());  // the next group tries again
    }
}

// Each call runs in the savepoint "call", so that a refused call undoes only itself. The
// savepoint of the call before is released as the next one is made, sent with the call's first
// statement; the last one is committed with the group. The call's own writes are flushed
// before it counts as done, so that their failure is its own.
WriteOutcome SqlStorage::RunOne(SqlTree& tree, const WriteFunction& write, bool firstOfGroup) {
    // Taken before the write runs, since the tree's memory is not covered by the database's
    // savepoint.
    SqlTree::Mark before = tree.Marked();
    if (!firstOfGroup) {
        _writer->Send("RELEASE call");
    }
    _writer->Send("SAVEPOINT call");
    WriteOutcome outcome = protocol::CallError(Status::Internal, "");
    try {
        outcome = write(tree);
        _writer->Flush();
        return outcome;
    } catch (const std::exception& error) {
        outcome = FailureOf(error);
    }
    // Undo this call only; a failure here fails the whole group.
    _writer->Query("ROLLBACK TO call");
    tree.ReturnTo(std::move(before));
    return outcome;
}

}  // namespace frogjump::server
