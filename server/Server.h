#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "server/storage/Storage.h"

namespace frogjump::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8787;  // 0: any free port; the log names the one taken
    std::filesystem::path dataDir = "data";
    std::optional<std::string> postgresUrl;
    bool devIdp = true;
    std::string webClientId = "frogjump-local";
    // The browser build served under /play/; none when empty.
    std::filesystem::path webRoot;
};

// PostgreSQL when a URL is given, else the SQLite file in the data folder (made if missing).
std::unique_ptr<Storage> OpenStorage(const std::filesystem::path& dataDir,
                                     const std::optional<std::string>& postgresUrl);

// Serves until SIGTERM or SIGINT: then accepts no more connections, finishes the calls in
// flight, ends the watches and closes the storage.
void RunServer(const ServerOptions& options);

}  // namespace frogjump::server
