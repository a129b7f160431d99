#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/storage/SqlConnection.h"
#include "server/storage/SqlTree.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Storage on a SQL database. Reads borrow a connection from a pool; writes queue for one
// writer thread that runs everything queued so far in one transaction, each write inside a
// savepoint of its own, and commits once: one sync acknowledges the whole group. A dialect may
// run part of the group a faster way first (RunTogether).
class SqlStorage : public Storage {
  public:
    ~SqlStorage() override;

    void Read(const std::function<void(TreeReader&)>& read) override;
    void Write(WriteFunction write, WriteDone done) override;
    void SetDelivery(Delivery delivery) override;
    void Subscribe(ChangeListener listener) override;
    void Close() override;

  protected:
    struct PendingWrite {
        WriteFunction write;
        WriteDone done;
    };

    SqlStorage() = default;

    // Called by the derived constructor once it can make connections.
    void Start();
    void NotifyListeners(ChangeSet changes);

    virtual std::unique_ptr<SqlConnection> Connect() = 0;
    // Creates the tables when they are missing.
    virtual void CreateSchema(SqlConnection& connection) = 0;
    // Opens a write transaction that excludes other writers.
    virtual void BeginWrite(SqlConnection& connection) = 0;
    // Runs inside the transaction just before its commit.
    virtual void BeforeCommit(SqlConnection& connection, ChangeSet changes) = 0;
    // Runs after the commit is durable.
    virtual void AfterCommit(ChangeSet changes) = 0;
    // Runs on the writer thread after each group and at least every second while idle, to
    // notice changes committed by other processes.
    virtual void LookForForeignChanges(SqlConnection& connection) = 0;

    // Runs what it can of the batch in a transaction of its own, setting those writes'
    // outcomes and adding the nodes they changed; the rest run one by one after it. Throws
    // StorageError when the connection may be gone, the outcomes of the writes it took set.
    virtual void RunTogether(SqlConnection& connection, const std::vector<PendingWrite>& batch,
                             std::vector<std::optional<WriteOutcome>>& outcomes,
                             ChangeSet& changes);

  private:
    void WriterLoop();
    void RunBatch(std::vector<PendingWrite> batch);
    ChangeSet RunOneByOne(const std::vector<PendingWrite>& batch,
                          std::vector<std::optional<WriteOutcome>>& outcomes);
    WriteOutcome RunOne(SqlTree& tree, const WriteFunction& write, bool firstOfGroup);
    void ReconnectWriter();
    std::unique_ptr<SqlConnection> BorrowReader();
    void ReturnReader(std::unique_ptr<SqlConnection> connection);

    std::unique_ptr<SqlConnection> _writer;
    std::thread _writerThread;
    std::mutex _queueMutex;
    std::condition_variable _queueChanged;
    std::vector<PendingWrite> _queue;
    bool _closing = false;
    Delivery _delivery;

    std::mutex _readersMutex;
    std::vector<std::unique_ptr<SqlConnection>> _readers;

    std::mutex _listenersMutex;
    std::vector<ChangeListener> _listeners;
};

}  // namespace frogjump::server
