#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/storage/EventSignal.h"
#include "server/storage/KeyRecorder.h"
#include "server/storage/SqlConnection.h"
#include "server/storage/SqlTree.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Storage on a SQL database. Reads borrow a connection from a pool; writes queue for one
// writer thread that runs everything queued so far in one transaction, each write inside a
// savepoint of its own, and commits once: one sync acknowledges the whole group. A dialect may
// run the group a faster way (RunGroup).
class SqlStorage : public Storage {
  public:
    ~SqlStorage() override;

    void Read(const std::function<void(TreeReader&)>& read) override;
    void Write(WriteFunction write, WriteDone done) override;
    void SetDelivery(Delivery delivery) override;
    void Subscribe(ChangeListener listener) override;
    std::optional<std::uint64_t> Generation(ChangeSet nodes) override;
    void Close() override;

  protected:
    struct PendingWrite {
        WriteFunction write;
        WriteDone done;
        // The rows it reads, learnt as it was queued, where the dialect runs writes that keep to
        // their players' rows together (see KeyRecorder); null for the other writes.
        std::shared_ptr<const KeyRecorder> keys;
    };

    SqlStorage() = default;

    // Queues a write for the writer thread.
    void Queue(PendingWrite write);
    // Called by the derived constructor once it can make connections. A writer that spends
    // most of its time waiting for the database may ask for a short slice of CPU (see
    // ScheduleThisThread), so that it goes on at once when an answer comes. A storage that
    // `mayStartDown` (a database server) starts while its database cannot be reached: the
    // writer opens it later, and refuses writes as unavailable meanwhile.
    void Start(std::uint64_t writerSliceNs = 0, bool mayStartDown = false);
    // Moves the generations of `changes` on, then tells the listeners.
    void NotifyListeners(ChangeSet changes);
    void MoveGenerations(ChangeSet changes);
    // Whether every change committed elsewhere until now has been heard of (and has moved the
    // generations): only then does an unchanged generation mean unchanged data.
    virtual bool HeardOfForeignChanges() = 0;

    virtual std::unique_ptr<SqlConnection> Connect() = 0;
    // Creates the tables when they are missing.
    virtual void CreateSchema(SqlConnection& connection) = 0;
    // Opens a write transaction that excludes other writers.
    virtual void BeginWrite(SqlConnection& connection) = 0;
    // Runs inside the transaction just before its commit.
    virtual void BeforeCommit(SqlConnection& connection, ChangeSet changes) = 0;
    // Runs after the commit is durable.
    virtual void AfterCommit(ChangeSet changes) = 0;
    // What became of a transaction that failed: rolled back on its connection; lost with its
    // connection, uncommitted (it may run again); or, when the connection was lost after its
    // COMMIT was sent and before the answer came, committed or unknown. A local database never
    // loses its connection.
    enum class LostCommit { ROLLED_BACK, LOST, COMMITTED, UNKNOWN };
    virtual LostCommit FateOfLostCommit(SqlConnection&) { return LostCommit::UNKNOWN; }
    // Runs on the writer thread after each group and at least every second while idle, to
    // notice changes committed by other processes.
    virtual void LookForForeignChanges(SqlConnection& connection) = 0;

    // Runs the queued writes in their order and sets the outcome of each; returns the nodes
    // the committed ones changed. By default, all of them one by one.
    virtual ChangeSet RunGroup(const std::vector<PendingWrite>& batch,
                               std::vector<WriteOutcome>& outcomes);
    // Runs `which` of the writes in one transaction that excludes every other writer, each
    // in a savepoint of its own. A group whose connection was lost before its commit runs again
    // once on a new connection.
    ChangeSet RunOneByOne(const std::vector<PendingWrite>& batch,
                          const std::vector<std::size_t>& which,
                          std::vector<WriteOutcome>& outcomes, bool again = true);
    // Saves what the group's tree holds back, commits and returns the nodes it changed.
    ChangeSet CommitGroup(SqlTree& tree, std::size_t calls);
    // Rolls the group back after `error` and fails `which` of its writes with it; returns 0.
    ChangeSet FailGroup(const StorageError& error, const std::vector<std::size_t>& which,
                        std::vector<WriteOutcome>& outcomes);
    static void FailWrites(const StorageError& error, const std::vector<std::size_t>& which,
                           std::vector<WriteOutcome>& outcomes);
    // Rolls the open transaction back, or replaces the connection that cannot; what became of
    // the transaction (which cannot have committed unless `commitSent`).
    LostCommit RollBackWriter(bool commitSent = false);
    // The outcome of a write that threw `error`.
    static protocol::CallError FailureOf(const std::exception& error);
    SqlConnection& Writer() { return *_writer; }
    // After a failure that may have taken the connection with it.
    void ReconnectWriter();
    // Runs a batch taken from the queue and delivers its outcomes. By default, RunGroup.
    virtual void RunBatch(std::vector<PendingWrite> batch);
    // What has been queued since the batch was taken, without waiting.
    std::vector<PendingWrite> TakeQueued();
    // Waits until at least `count` writes are queued or `socket` can be read, whichever comes
    // first; whether the writes are queued (or the storage closes).
    bool WaitForQueuedOrReadable(std::size_t count, int socket);
    // Hands the outcomes to the writes (see SetDelivery) and the changes to AfterCommit.
    void Deliver(std::vector<PendingWrite> batch, std::vector<WriteOutcome> outcomes,
                 ChangeSet changes);

  private:
    // Connects the writer and makes the tables; throws StorageError.
    void Open();
    bool TryOpen();
    void FailWhileDown(std::vector<PendingWrite> batch);
    void WriterLoop();
    WriteOutcome RunOne(SqlTree& tree, const WriteFunction& write, bool firstOfGroup);
    std::unique_ptr<SqlConnection> BorrowReader();
    void ReturnReader(std::unique_ptr<SqlConnection> connection);

    std::unique_ptr<SqlConnection> _writer;  // none while the database cannot be reached
    bool _unreachable = false;
    std::thread _writerThread;
    std::mutex _queueMutex;
    std::condition_variable _queueChanged;
    std::vector<PendingWrite> _queue;
    bool _closing = false;
    // Signalled once the queue holds `_wakeAt` writes, for a writer that waits on a socket too.
    EventSignal _queueSignal;
    std::size_t _wakeAt = 0;
    Delivery _delivery;

    std::mutex _readersMutex;
    std::vector<std::unique_ptr<SqlConnection>> _readers;

    // One count per node of the tree (the bits of a ChangeSet).
    std::array<std::atomic<std::uint64_t>, std::bit_width(ALL_NODES)> _generations{};

    std::mutex _listenersMutex;
    std::vector<ChangeListener> _listeners;
};

}  // namespace frogjump::server
