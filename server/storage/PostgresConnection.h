#pragma once

#include <libpq-fe.h>

#include <map>
#include <optional>
#include <string>

#include "server/storage/SqlConnection.h"

namespace frogjump::server {

class PostgresConnection : public SqlConnection {
  public:
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    std::vector<SqlRow> Query(std::string_view sql, SqlParams params) override;
    // Sends BEGIN and asks for the transaction's id, which the next Results reads (neither
    // answer is handed to the caller): when the connection is lost while a COMMIT is
    // unanswered, the database can still tell on another connection whether it committed.
    void Begin();
    // The id of the transaction begun last, once the answers to its Begin were read.
    std::optional<std::int64_t> Transaction() const { return _transaction; }
    void ExecuteScript(std::string_view sql) override;
    void Send(std::string_view sql, SqlParams params) override;
    void Flush() override;
    bool Healthy() override;
    // Waits for every statement sent and returns the rows of each, in the order sent. Throws
    // the first failure; the database skips what was sent after it.
    std::vector<std::vector<SqlRow>> Exchange();
    // Exchange in two steps, so that the thread can do other work while the database runs what
    // was sent: Sync sends it all, Results waits for it (and syncs what was not).
    void Sync();
    std::vector<std::vector<SqlRow>> Results();
    // Sends what was queued so that the database runs it at once, without waiting for its
    // answers: they come with those of the next Sync.
    void Push();
    // Whether the database has begun to answer what was synced.
    bool Answering();
    // Whether answers to statements sent are still to be read.
    bool Owes() const { return !_owed.empty(); }

    PGconn* Native() const { return _connection; }

  private:
    std::vector<SqlRow> Collect(PGresult* result);
    const std::string& Prepared(std::string_view sql);

    PGconn* _connection = nullptr;
    // Statement text to the name it is prepared under.
    std::map<std::string, std::string, std::less<>> _prepared;
    int _nextStatement = 0;
    // Statements prepared in the pipeline not yet synced.
    std::vector<std::string> _preparing;
    enum class Owed { STATEMENT, PREPARATION, BEGIN, TRANSACTION_ID };
    // Results the pipeline owes, in order; only a statement's are handed to the caller.
    std::vector<Owed> _owed;
    std::optional<std::int64_t> _transaction;
    // Whether a statement was refused because the node takes no writes.
    bool _readOnly = false;
    // Whether statements were sent since the last Sync.
    bool _unsynced = false;
    std::optional<std::string> _sendFailure;
};

}  // namespace frogjump::server
