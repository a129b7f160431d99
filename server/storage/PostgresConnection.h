#pragma once

#include <libpq-fe.h>

#include <string>

#include "server/storage/SqlConnection.h"

namespace frogjump::server {

class PostgresConnection : public SqlConnection {
  public:
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlParam>& params) override;
    void ExecuteScript(std::string_view sql) override;

    PGconn* Native() const { return _connection; }

  private:
    std::vector<SqlRow> Collect(PGresult* result);

    PGconn* _connection = nullptr;
};

}  // namespace frogjump::server
