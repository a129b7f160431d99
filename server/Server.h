#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/ServerLimits.h"
#include "server/http/ClientAddress.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// An outside identity provider whose ID tokens sign players in.
struct IssuerOptions {
    std::string issuer;
    std::string jwksUrl;
    std::string audience;
};

// The PEM files of the certificate chain and private key the server speaks HTTPS with.
struct TlsFiles {
    std::filesystem::path certificateChain;
    std::filesystem::path privateKey;
};

struct ListenAddress {
    std::string host;
    std::uint16_t port;  // 0: any free port; the log names the one taken
};

// Long enough for the quick check of a database of some gigabytes.
constexpr std::chrono::seconds DEFAULT_QUICK_CHECK_LIMIT{60};

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8787;                   // 0: any free port; the log names the one taken
    std::optional<TlsFiles> tls;                 // plain HTTP without
    std::optional<ListenAddress> metricsListen;  // no metrics without
    std::filesystem::path dataDir = "data";
    std::optional<std::string> postgresUrl;
    bool devIdp = true;
    std::string webClientId = "frogjump-local";
    std::vector<IssuerOptions> trustedIssuers;
    // What a fresh tree starts with: the build's version stamp, and a lifetime of about 190
    // years from the counter's birth date, some 90 of them left.
    std::string version;
    std::int64_t initialTotalSeconds = 6'000'000'000;
    ServerLimits limits;
    // Tests only: POST /v1/test/clock moves the server's clock on.
    bool testClock = false;
    // The browser build served under /play/; none when empty.
    std::filesystem::path webRoot;
    // How long a stop may take: past it, the calls and watches still open are cut off.
    std::chrono::seconds stopTimeout{5};
    // The reverse proxies whose forwarding fields name the client.
    std::vector<AddressBlock> trustedProxies;
    // How long SQLite's quick check of the database may take at start (zero: none).
    std::chrono::seconds quickCheckLimit = DEFAULT_QUICK_CHECK_LIMIT;
};

// Makes the data folder, readable by the owner only, when it is missing.
void MakeDataDir(const std::filesystem::path& dataDir);

// The SQLite file of a data folder.
std::filesystem::path SqliteFileIn(const std::filesystem::path& dataDir);

// PostgreSQL when a URL is given, else the SQLite world in the data folder (made if missing),
// refused when that folder's world lost its database or the database is damaged.
std::unique_ptr<Storage> OpenStorage(
    const std::filesystem::path& dataDir, const std::optional<std::string>& postgresUrl,
    std::chrono::seconds quickCheckLimit = DEFAULT_QUICK_CHECK_LIMIT);

// Serves until SIGTERM or SIGINT (SIGHUP reloads the TLS certificate and key; systemd is told
// when the server is ready, reloading and stopping): then accepts no more connections, finishes the
// calls in flight (those still open after the stop timeout are cut off), ends the watches and
// closes the storage; a second signal ends the process at once. Takes all the file descriptors the
// system allows first.
void RunServer(const ServerOptions& options);

}  // namespace frogjump::server
