#pragma once

#include <libpq-fe.h>

#include <map>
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
    void RunInOrder(const std::vector<std::string_view>& statements) override;

    PGconn* Native() const { return _connection; }

  private:
    std::vector<SqlRow> Collect(PGresult* result);
    const std::string& Prepared(std::string_view sql);

    PGconn* _connection = nullptr;
    // Statement text to the name it is prepared under.
    std::map<std::string, std::string, std::less<>> _prepared;
};

}  // namespace frogjump::server
