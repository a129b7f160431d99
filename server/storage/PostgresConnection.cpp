#include "server/storage/PostgresConnection.h"

#include <poll.h>

#include <array>
#include <memory>
#include <utility>

namespace frogjump::server {
namespace {

using ResultHandle = std::unique_ptr<PGresult, decltype(&PQclear)>;

// What every connection asks for unless the URL says otherwise (libpq takes the last of
// repeated keywords, and the URL comes last): the node that takes writes, so that a server
// follows the primary after a failover for its reads too; and bounds on every wait, so that a
// stalled or vanished database costs a call seconds, not a hang.
constexpr std::array<std::pair<const char*, const char*>, 8> CONNECTION_DEFAULTS{{
    {"target_session_attrs", "read-write"},
    {"connect_timeout", "5"},
    {"keepalives", "1"},
    {"keepalives_idle", "10"},
    {"keepalives_interval", "3"},
    {"keepalives_count", "3"},
    {"tcp_user_timeout", "10000"},
    {"options", "-c statement_timeout=5000 -c lock_timeout=5000"},
}};

PGconn* ConnectWithDefaults(const std::string& url) {
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : CONNECTION_DEFAULTS) {
        keywords.push_back(keyword);
        values.push_back(value);
    }
    keywords.push_back("dbname");  // expanded: the URL's own parameters override the defaults
    values.push_back(url.c_str());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keywords.data(), values.data(), 1);
}

// SQLSTATE read_only_sql_transaction: the node is a replica now, or read-only.
constexpr std::string_view READ_ONLY = "25006";

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url)
    : _connection(ConnectWithDefaults(url)) {
    if (PQstatus(_connection) != CONNECTION_OK) {
        std::string message = PQerrorMessage(_connection);
        PQfinish(_connection);
        // The URL may hold a password, so it is not repeated here.
        throw StorageError("cannot connect to PostgreSQL: " + message);
    }
    PQclear(PQexec(_connection, "SET client_min_messages = warning"));
}

PostgresConnection::~PostgresConnection() {
    PQfinish(_connection);
}

std::vector<SqlRow> PostgresConnection::Collect(PGresult* raw) {
    ResultHandle result(raw, &PQclear);
    ExecStatusType status = PQresultStatus(raw);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const char* state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        _readOnly = _readOnly || (state != nullptr && state == READ_ONLY);
        throw StorageError(std::string("statement failed: ") + PQresultErrorMessage(raw));
    }
    std::vector<SqlRow> rows;
    int columns = PQnfields(raw);
    for (int row = 0; row < PQntuples(raw); ++row) {
        SqlRow::Columns values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            if (PQgetisnull(raw, row, column)) {
                values.emplace_back(std::nullopt);
            } else {
                values.emplace_back(
                    std::string(PQgetvalue(raw, row, column), PQgetlength(raw, row, column)));
            }
        }
        rows.emplace_back(std::move(values));
    }
    return rows;
}

// Every statement goes through libpq's pipeline: those sent without waiting travel with the next
// one that waits, in one exchange.
std::vector<SqlRow> PostgresConnection::Query(std::string_view sql, SqlParams params) {
    Send(sql, params);
    // The last entry belongs to this query. After two Sends, Exchange returns three entries and
    // the first two are dropped, but a failure in either is thrown here.
    return std::move(Exchange().back());
}

void PostgresConnection::Send(std::string_view sql, SqlParams params) {
    if (_owed.empty() && PQenterPipelineMode(_connection) != 1) {
        throw StorageError(std::string("cannot start a pipeline: ") + PQerrorMessage(_connection));
    }
    std::vector<std::string> texts;
    texts.reserve(params.size());
    for (const SqlParam& param : params) {
        texts.push_back(std::holds_alternative<std::int64_t>(param)
                            ? std::to_string(std::get<std::int64_t>(param))
                            : std::string(std::get<std::string_view>(param)));
    }
    std::vector<const char*> values;
    for (const std::string& text : texts) {
        values.push_back(text.c_str());
    }
    // Statements without parameters may carry values in their text (a LIMIT), so they are not
    // kept prepared.
    int sent = params.empty() ? PQsendQueryParams(_connection, std::string(sql).c_str(), 0, nullptr,
                                                  nullptr, nullptr, nullptr, 0)
                              : PQsendQueryPrepared(_connection, Prepared(sql).c_str(),
                                                    static_cast<int>(values.size()), values.data(),
                                                    nullptr, nullptr, 0);
    if (sent != 1) {
        throw StorageError(std::string("cannot send a statement: ") + PQerrorMessage(_connection));
    }
    _owed.push_back(Owed::STATEMENT);
    _unsynced = true;
}

void PostgresConnection::Begin() {
    Send("BEGIN", {});
    _owed.back() = Owed::BEGIN;
    Send("SELECT txid_current()", {});
    _owed.back() = Owed::TRANSACTION_ID;
    _transaction.reset();
}

// What the server sent while the connection was idle, such as its farewell before a restart,
// is read without waiting; libpq marks the connection bad once it sees the end.
bool PostgresConnection::Healthy() {
    if (_readOnly) {
        return false;  // writes go to the primary, wherever it is now
    }
    if (!_owed.empty()) {
        return true;  // its answers are for Results
    }
    return PQconsumeInput(_connection) == 1 && PQstatus(_connection) == CONNECTION_OK;
}

void PostgresConnection::Flush() {
    if (!_owed.empty()) {
        Exchange();
    }
}

// The statement's name on this connection, prepared (in the pipeline) the first time it is
// used: parsed and planned once rather than for every call.
const std::string& PostgresConnection::Prepared(std::string_view sql) {
    auto found = _prepared.find(sql);
    if (found != _prepared.end()) {
        return found->second;
    }
    std::string name = "s" + std::to_string(_nextStatement++);
    if (PQsendPrepare(_connection, name.c_str(), std::string(sql).c_str(), 0, nullptr) != 1) {
        throw StorageError(std::string("cannot prepare a statement: ") +
                           PQerrorMessage(_connection));
    }
    _owed.push_back(Owed::PREPARATION);
    _preparing.emplace_back(sql);
    return _prepared.emplace(std::string(sql), std::move(name)).first->second;
}

std::vector<std::vector<SqlRow>> PostgresConnection::Exchange() {
    Sync();
    return Results();
}

void PostgresConnection::Sync() {
    _unsynced = false;
    if (PQpipelineSync(_connection) != 1) {
        // What was sent is still owed, so that Results reports the failure.
        _sendFailure = std::string("cannot send to PostgreSQL: ") + PQerrorMessage(_connection);
    }
}

void PostgresConnection::Push() {
    // A failure is kept for Results to throw, and once one is recorded nothing more is flushed.
    if (!_sendFailure && PQflush(_connection) != 0) {
        _sendFailure = std::string("cannot send to PostgreSQL: ") + PQerrorMessage(_connection);
    }
}

bool PostgresConnection::Answering() {
    // The zero timeout makes poll return at once.
    pollfd descriptor{PQsocket(_connection), POLLIN, 0};
    return poll(&descriptor, 1, 0) != 0;  // an error is for Results to report
}

std::vector<std::vector<SqlRow>> PostgresConnection::Results() {
    if (_unsynced) {
        Sync();  // the database answers nothing before it
    }
    if (_sendFailure) {
        _owed.clear();
        for (const std::string& sql : _preparing) {
            _prepared.erase(sql);
        }
        _preparing.clear();
        throw StorageError(*std::exchange(_sendFailure, std::nullopt));
    }
    std::optional<std::string> failure;
    std::vector<std::vector<SqlRow>> results;
    for (Owed owed : std::exchange(_owed, {})) {
        PGresult* result = PQgetResult(_connection);
        if (PQresultStatus(result) == PGRES_PIPELINE_ABORTED) {
            PQclear(result);
        } else {
            try {
                std::vector<SqlRow> rows = Collect(result);
                if (owed == Owed::STATEMENT) {
                    results.push_back(std::move(rows));
                } else if (owed == Owed::TRANSACTION_ID) {
                    _transaction = rows.at(0).Int(0);
                }
            } catch (const StorageError& error) {
                failure = failure.value_or(error.what());
            }
        }
        while (PGresult* end = PQgetResult(_connection)) {
            PQclear(end);
        }
    }
    ResultHandle sync(PQgetResult(_connection), &PQclear);
    bool synced =
        PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC && PQexitPipelineMode(_connection) == 1;
    if (!failure && !synced) {
        failure = std::string("lost the connection to PostgreSQL: ") + PQerrorMessage(_connection);
    }
    if (failure) {
        // A statement prepared in this pipeline may not exist on the server.
        for (const std::string& sql : _preparing) {
            _prepared.erase(sql);
        }
    }
    _preparing.clear();
    if (failure) {
        throw StorageError(*failure);
    }
    return results;
}

void PostgresConnection::ExecuteScript(std::string_view sql) {
    // PQexec accepts several statements separated by semicolons, which the calls used in Send do
    // not. Collect frees the result and throws on failure; any rows are discarded.
    Collect(PQexec(_connection, std::string(sql).c_str()));
}

}  // namespace frogjump::server
