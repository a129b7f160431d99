#include "server/storage/PostgresConnection.h"

#include <memory>

namespace frogjump::server {
namespace {

using ResultHandle = std::unique_ptr<PGresult, decltype(&PQclear)>;

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url)
    : _connection(PQconnectdb(url.c_str())) {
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
        throw StorageError(std::string("statement failed: ") + PQresultErrorMessage(raw));
    }
    std::vector<SqlRow> rows;
    int columns = PQnfields(raw);
    for (int row = 0; row < PQntuples(raw); ++row) {
        std::vector<std::optional<std::string>> values;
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

std::vector<SqlRow> PostgresConnection::Query(std::string_view sql,
                                              const std::vector<SqlParam>& params) {
    std::vector<std::string> texts;
    texts.reserve(params.size());
    for (const SqlParam& param : params) {
        texts.push_back(std::holds_alternative<std::int64_t>(param)
                            ? std::to_string(std::get<std::int64_t>(param))
                            : std::get<std::string>(param));
    }
    std::vector<const char*> values;
    for (const std::string& text : texts) {
        values.push_back(text.c_str());
    }
    if (params.empty()) {
        // Statements without parameters may carry values in their text (a LIMIT), so they are
        // not kept prepared.
        return Collect(PQexec(_connection, std::string(sql).c_str()));
    }
    return Collect(PQexecPrepared(_connection, Prepared(sql).c_str(),
                                  static_cast<int>(values.size()), values.data(), nullptr, nullptr,
                                  0));
}

// The statement's name on this connection, prepared the first time it is used: parsed and
// planned once rather than for every call.
const std::string& PostgresConnection::Prepared(std::string_view sql) {
    auto found = _prepared.find(sql);
    if (found != _prepared.end()) {
        return found->second;
    }
    std::string name = "s" + std::to_string(_prepared.size());
    Collect(PQprepare(_connection, name.c_str(), std::string(sql).c_str(), 0, nullptr));
    return _prepared.emplace(std::string(sql), std::move(name)).first->second;
}

void PostgresConnection::ExecuteScript(std::string_view sql) {
    Collect(PQexec(_connection, std::string(sql).c_str()));
}

// One simple query holding them all: the server stops at the first that fails and reports it.
void PostgresConnection::RunInOrder(const std::vector<std::string_view>& statements) {
    std::string script;
    for (std::string_view statement : statements) {
        script.append(statement).append(";");
    }
    ExecuteScript(script);
}

}  // namespace frogjump::server
