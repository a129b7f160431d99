#include "server/Server.h"

#include <fmt/format.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "server/Admin.h"
#include "server/Api.h"
#include "server/DataFolderLock.h"
#include "server/Log.h"
#include "server/ServerStop.h"
#include "server/ServiceManager.h"
#include "server/auth/DevIdentityProvider.h"
#include "server/auth/JwksKeySource.h"
#include "server/auth/Sessions.h"
#include "server/http/HttpServer.h"
#include "server/http/MetricsServer.h"
#include "server/http/StaticFiles.h"
#include "server/http/TlsContext.h"
#include "server/http/WatchHub.h"
#include "server/http/WatchThread.h"
#include "server/storage/PostgresStorage.h"
#include "server/storage/SqliteWorld.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

// The CPUs this process may run on (taskset narrows them).
int CpuCount() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof(cpus), &cpus) != 0) {
        return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    return std::max(1, CPU_COUNT(&cpus));
}

// With SQLite, request handlers on all CPUs but one: the SQLite writer is a busy thread of its own
// in this process, and every durable answer waits for it. A handler thread on its CPU as well
// makes it wait for its turn, which delays the whole group it is committing (on 2 CPUs, one
// handler thread answers more calls per second than two). PostgreSQL's writer mostly waits for
// the database, so there the handlers take every CPU.
int HandlerThreadCount(bool sqlite) {
    return sqlite ? std::max(1, CpuCount() - 1) : CpuCount();
}

std::vector<TrustedIssuer> TrustedIssuers(const ServerOptions& options, DevIdentityProvider* devIdp,
                                          const ServerClock& clock) {
    std::vector<TrustedIssuer> issuers;
    if (devIdp != nullptr) {
        issuers.push_back(devIdp->Trusted(options.webClientId));
    }
    for (const IssuerOptions& outside : options.trustedIssuers) {
        LogLine(fmt::format("trusting {} for the client id {}, keys from {}", outside.issuer,
                            outside.audience, outside.jwksUrl));
        issuers.push_back({outside.issuer, outside.audience,
                           std::make_shared<JwksKeySource>(
                               outside.jwksUrl, [&clock] { return clock.SteadyNow(); })});
    }
    return issuers;
}

// False when the database cannot be reached (a database server that is down).
bool WriteStartingContent(Storage& storage, const ServerOptions& options) {
    try {
        for (const std::string& written :
             WriteMissingContent(storage, {options.version, options.initialTotalSeconds})) {
            LogLine("fresh tree: wrote " + written);
        }
        return true;
    } catch (const protocol::CallError& error) {
        if (error.status != protocol::Status::Unavailable) {
            throw;
        }
        return false;
    }
}

// Every watcher holds a socket, so take all the descriptors the system allows; the number is
// what the process may open.
std::int64_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<std::int64_t>::max()
                                           : static_cast<std::int64_t>(limit.rlim_cur);
}

// Watches stay open, so they may fill the descriptors; a tenth (at least 64) stays for the
// requests that come and go: the health check, sign-ins, reads, the storage's own files.
WatchLimits WithDescriptorReserve(WatchLimits limits, std::int64_t descriptors) {
    std::int64_t reserve = std::max<std::int64_t>(64, descriptors / 10);
    limits.watchers = std::max<std::int64_t>(1, std::min(limits.watchers, descriptors - reserve));
    return limits;
}

// The server's handlers and the sockets under them. A stop cut short leaves handlers pending
// that refer to the objects of the server: they are dropped while those objects still exist.
class ServerContext : public asio::io_context {
  public:
    using asio::io_context::io_context;
    void DropPending() { shutdown(); }
};

// Runs the server's handlers on this thread. A handler that throws has failed its own request or
// connection only (the API answers its failures itself); the thread logs it and goes on.
void RunHandlers(asio::io_context& io) {
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& error) {
            LogLine(LogLevel::Error, fmt::format("a handler failed: {}", error.what()));
        } catch (...) {
            LogLine(LogLevel::Error, "a handler failed");
        }
    }
}

// SIGHUP: a renewed TLS certificate and key are put in use without a restart. The log goes to
// standard output, which the service manager keeps, so there is no log file to reopen.
void Reload(ServerTls* tls) {
    NotifyReloading();
    if (tls == nullptr) {
        LogLine("plain HTTP: there is nothing to reload");
    } else {
        try {
            tls->Reload();
            LogLine("reloaded the TLS certificate and key: new connections use them");
        } catch (const std::exception& error) {
            LogLine(LogLevel::Error,
                    fmt::format("the TLS certificate and key in use stay: {}", error.what()));
        }
    }
    NotifyReady();
}

}  // namespace

void MakeDataDir(const fs::path& dataDir) {
    if (fs::create_directories(dataDir)) {
        fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::replace);
    }
}

fs::path SqliteFileIn(const fs::path& dataDir) {
    return dataDir / "frogjump.sqlite";
}

std::unique_ptr<Storage> OpenStorage(const fs::path& dataDir,
                                     const std::optional<std::string>& postgresUrl,
                                     std::chrono::seconds quickCheckLimit) {
    if (postgresUrl) {
        return std::make_unique<PostgresStorage>(*postgresUrl);
    }
    MakeDataDir(dataDir);
    return OpenSqliteWorld(dataDir, SqliteFileIn(dataDir), quickCheckLimit);
}

void RunServer(const ServerOptions& options) {
    std::int64_t descriptors = RaiseDescriptorLimit();
    MakeDataDir(options.dataDir);
    auto lock = DataFolderLock::TryTake(options.dataDir, DataFolderLock::Kind::Shared);
    if (!lock) {
        throw std::runtime_error("a restore is running in " + options.dataDir.string());
    }
    std::unique_ptr<Storage> storage =
        OpenStorage(options.dataDir, options.postgresUrl, options.quickCheckLimit);
    bool contentWritten = WriteStartingContent(*storage, options);
    std::optional<ServerTls> tls;
    if (options.tls) {
        tls.emplace(options.tls->certificateChain, options.tls->privateKey);
    }
    int threads = HandlerThreadCount(!options.postgresUrl);
    ServerContext io(threads);
    Listener listener(io,
                      asio::ip::tcp::endpoint(asio::ip::make_address(options.host), options.port));
    std::string address = listener.Address();

    std::optional<DevIdentityProvider> devIdp;
    if (options.devIdp) {
        devIdp.emplace(*storage, RsaKey::LoadOrCreate(options.dataDir / "idp-private-key.pem"),
                       fmt::format("{}://{}/v1/idp", tls ? "https" : "http", address));
    }
    ServerClock clock;
    IdTokenVerifier verifier(TrustedIssuers(options, devIdp ? &*devIdp : nullptr, clock));
    Sessions sessions(*storage);
    storage->SetDelivery(
        [&io](std::function<void()> answers) { asio::post(io, std::move(answers)); });
    std::jthread startingContent;
    if (!contentWritten) {
        startingContent = WriteMissingContentWhenReachable(
            *storage, {options.version, options.initialTotalSeconds});
    }
    WatchLimits watchLimits = WithDescriptorReserve(options.limits.watch, descriptors);
    ServerContext watchIo(1);
    WatchHub hub(watchIo, *storage, watchLimits);
    storage->Subscribe([&hub](ChangeSet changes) { hub.OnChanged(changes); });
    Api api(*storage, sessions, verifier, devIdp ? &*devIdp : nullptr, clock, options.testClock,
            options.limits);
    std::optional<StaticFiles> webFiles;
    if (!options.webRoot.empty()) {
        webFiles.emplace(options.webRoot, options.version);
    }
    TrustedProxies proxies(options.trustedProxies);
    HttpServer http(listener, api, hub, tls ? &tls->Context() : nullptr,
                    webFiles ? &*webFiles : nullptr, proxies, options.limits);
    std::optional<Listener> metricsListener;
    std::optional<MetricsServer> metrics;
    if (options.metricsListen) {
        metricsListener.emplace(
            io, asio::ip::tcp::endpoint(asio::ip::make_address(options.metricsListen->host),
                                        options.metricsListen->port));
        LogLine(fmt::format("metrics on {}", metricsListener->Address()));
        metrics.emplace(*metricsListener);
        metrics->Start();
    }

    std::atomic<bool> cutShort = false;
    ServerStop stop(
        options.stopTimeout,
        [&] {
            NotifyStopping();
            http.Stop();
            hub.Close();
            if (metrics) {
                metrics->Stop();
            }
        },
        [&] {
            cutShort = true;
            io.stop();
            watchIo.stop();
        },
        [&] { Reload(tls ? &*tls : nullptr); });
    http.Start();
    if (webFiles) {
        LogLine(fmt::format("the game in a browser: {}://{}/play/ (from {})",
                            tls ? "https" : "http", address, options.webRoot.string()));
    }
    LogLine(fmt::format(
        "frogjump-server listening on {} ({}) with {} handler threads, storage {}, up to {} "
        "live watches",
        address, tls ? "HTTPS" : "HTTP", threads, options.postgresUrl ? "PostgreSQL" : "SQLite",
        watchLimits.watchers));
    NotifyReady();
    std::vector<std::thread> pool;
    pool.push_back(StartWatchThread([&watchIo] { RunHandlers(watchIo); }));
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&io] { RunHandlers(io); });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    // Every session has ended, or was cut off: the writes still queued are committed. The
    // handlers a stop cut short left behind (answers among them) are dropped while what they
    // refer to still exists; the watchers among them tell the hub as they go.
    storage->Close();
    if (cutShort) {
        io.DropPending();
        watchIo.DropPending();
    }
    LogLine("frogjump-server stopped");
}

}  // namespace frogjump::server
