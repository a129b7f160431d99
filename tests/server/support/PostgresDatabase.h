#pragma once

#include <string>

namespace frogjump::server::testing {

// An empty database of its own in the tests' throwaway PostgreSQL cluster, dropped afterwards.
// The cluster's URL is in the file that FROGJUMP_TEST_POSTGRES_URL_FILE names.
class PostgresDatabase {
  public:
    // `options` of CREATE DATABASE, such as a collation.
    explicit PostgresDatabase(const std::string& options = "");
    ~PostgresDatabase();
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    const std::string& Url() const { return _url; }

  private:
    std::string _clusterUrl;
    std::string _name;
    std::string _url;
};

}  // namespace frogjump::server::testing
