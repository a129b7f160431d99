#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace frogjump::server::testing {

// A loopback TCP proxy in front of a PostgreSQL database. Once armed, the first connection that
// sends a COMMIT is cut just after the database answered it, so that the commit is made and its
// answer never reaches the client: a connection lost at the worst moment.
class CommitCuttingProxy {
  public:
    // `databaseUrl` as postgresql://USER@HOST:PORT/NAME.
    explicit CommitCuttingProxy(const std::string& databaseUrl);
    ~CommitCuttingProxy();
    CommitCuttingProxy(const CommitCuttingProxy&) = delete;
    CommitCuttingProxy& operator=(const CommitCuttingProxy&) = delete;

    // The database's URL through the proxy.
    const std::string& Url() const { return _url; }
    void ArmCut() { _armed = true; }
    // Whether a connection was cut since the proxy was armed.
    bool Cut() const { return _cut; }

  private:
    void Accept();
    void Relay(int client, int server);

    std::string _url;
    int _databasePort = 0;
    int _listener = -1;
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _armed{false};
    std::atomic<bool> _cut{false};
    std::mutex _mutex;
    std::vector<std::thread> _relays;
    std::thread _acceptor;
};

}  // namespace frogjump::server::testing
