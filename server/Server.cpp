#include "server/Server.h"

#include <fmt/format.h>
#include <sched.h>

#include <boost/asio/signal_set.hpp>
#include <thread>
#include <vector>

#include "server/Api.h"
#include "server/Log.h"
#include "server/auth/DevIdentityProvider.h"
#include "server/auth/Sessions.h"
#include "server/http/HttpServer.h"
#include "server/http/StaticFiles.h"
#include "server/http/WatchHub.h"
#include "server/storage/PostgresStorage.h"
#include "server/storage/SqliteStorage.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

// As many threads as the CPUs this process may run on (taskset narrows them).
int ThreadCount() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof(cpus), &cpus) != 0) {
        return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    return std::max(1, CPU_COUNT(&cpus));
}

void MakeDataDir(const fs::path& dataDir) {
    if (fs::create_directories(dataDir)) {
        fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::replace);
    }
}

std::vector<TrustedIssuer> DevIssuers(DevIdentityProvider* devIdp) {
    if (devIdp == nullptr) {
        return {};
    }
    return {devIdp->Trusted()};
}

}  // namespace

std::unique_ptr<Storage> OpenStorage(const fs::path& dataDir,
                                     const std::optional<std::string>& postgresUrl) {
    if (postgresUrl) {
        return std::make_unique<PostgresStorage>(*postgresUrl);
    }
    MakeDataDir(dataDir);
    return std::make_unique<SqliteStorage>((dataDir / "frogjump.sqlite").string());
}

void RunServer(const ServerOptions& options) {
    MakeDataDir(options.dataDir);
    std::unique_ptr<Storage> storage = OpenStorage(options.dataDir, options.postgresUrl);
    int threads = ThreadCount();
    asio::io_context io(threads);
    auto acceptor = HttpServer::Listen(
        io, asio::ip::tcp::endpoint(asio::ip::make_address(options.host), options.port));
    auto local = acceptor.local_endpoint();
    std::string address = local.address().is_v6()
                              ? fmt::format("[{}]:{}", local.address().to_string(), local.port())
                              : fmt::format("{}:{}", local.address().to_string(), local.port());

    std::optional<DevIdentityProvider> devIdp;
    if (options.devIdp) {
        devIdp.emplace(*storage, RsaKey::LoadOrCreate(options.dataDir / "idp-private-key.pem"),
                       fmt::format("http://{}/v1/idp", address));
    }
    IdTokenVerifier verifier(DevIssuers(devIdp ? &*devIdp : nullptr), options.webClientId);
    Sessions sessions(*storage);
    storage->SetDelivery(
        [&io](std::function<void()> answers) { asio::post(io, std::move(answers)); });
    WatchHub hub(io, *storage);
    storage->Subscribe([&hub](ChangeSet changes) { hub.OnChanged(changes); });
    Api api(*storage, sessions, verifier, devIdp ? &*devIdp : nullptr);
    std::optional<StaticFiles> webFiles;
    if (!options.webRoot.empty()) {
        webFiles.emplace(options.webRoot, FROGJUMP_VERSION_STAMP);
    }
    HttpServer http(io, std::move(acceptor), api, hub, webFiles ? &*webFiles : nullptr);

    asio::signal_set signals(io, SIGTERM, SIGINT);
    signals.async_wait([&](const boost::system::error_code& error, int signal) {
        if (!error) {
            LogLine(fmt::format("signal {}: stopping", signal));
            http.Stop();
            hub.Close();
        }
    });
    http.Start();
    if (webFiles) {
        LogLine(fmt::format("the game in a browser: http://{}/play/ (from {})", address,
                            options.webRoot.string()));
    }
    LogLine(fmt::format("frogjump-server listening on {} with {} threads, storage {}", address,
                        threads, options.postgresUrl ? "PostgreSQL" : "SQLite"));
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) {
        pool.emplace_back([&io] { io.run(); });
    }
    io.run();
    for (std::thread& thread : pool) {
        thread.join();
    }
    // Every session has ended, so no write is queued that someone waits for.
    storage->Close();
    LogLine("frogjump-server stopped");
}

}  // namespace frogjump::server
