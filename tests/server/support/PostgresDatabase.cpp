/*
 * Creates a randomly named database in a running PostgreSQL cluster and drops it when the object
 * goes, using a short-lived connection to the cluster's own URL for both.
 */
#include "tests/server/support/PostgresDatabase.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "server/storage/PostgresConnection.h"

namespace frogjump::server::testing {
namespace {

std::string ClusterUrl() {
    const char* file = std::getenv("FROGJUMP_TEST_POSTGRES_URL_FILE");
    // An unset variable opens an empty path, so it ends in the same exception as a missing or
    // empty file.
    std::ifstream in(file ? file : "");
    std::string url;
    if (!std::getline(in, url) || url.empty()) {
        throw std::runtime_error(
            "no PostgreSQL cluster: FROGJUMP_TEST_POSTGRES_URL_FILE must name the file that "
            "tests/server/postgres-cluster start wrote");
    }
    return url;
}

}  // namespace

PostgresDatabase::PostgresDatabase(const std::string& options) : _clusterUrl(ClusterUrl()) {
    std::random_device random;
    _name = "test_" + std::to_string(random()) + std::to_string(random());
    PostgresConnection(_clusterUrl).ExecuteScript("CREATE DATABASE " + _name + " " + options);
    // The cluster URL ends in "/postgres", the maintenance database.
    _url = _clusterUrl.substr(0, _clusterUrl.rfind('/') + 1) + _name;
}

PostgresDatabase::~PostgresDatabase() {
    try {
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        PostgresConnection(_clusterUrl).ExecuteScript("DROP DATABASE " + _name + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The cluster is removed after the tests anyway.
    }
}

}  // namespace frogjump::server::testing
