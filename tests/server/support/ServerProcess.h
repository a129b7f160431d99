#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace frogjump::server::testing {

// A frogjump-server process on a free loopback port: started in the constructor, which waits
// (bounded) until it listens; stopped with SIGTERM in the destructor.
class ServerProcess {
  public:
    // `binary` is the one under test unless a load tool compares another build.
    explicit ServerProcess(const std::filesystem::path& dataDir,
                           const std::vector<std::string>& extraArguments = {},
                           const std::string& binary = Binary());
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t Port() const { return _port; }
    // The port of --metrics-listen 127.0.0.1:0; 0 when metrics are off.
    std::uint16_t MetricsPort() const;
    pid_t Pid() const { return _pid; }
    // Everything the server has written to standard output so far.
    std::string Output() const;
    // Waits (bounded) until the output holds `text` `count` times; false when it does not.
    bool WaitForOutput(std::string_view text, int count = 1) const;

    // SIGTERM, then waits (bounded); the exit status, or STOP_TIMED_OUT when the server had to be
    // killed.
    int Stop();
    static constexpr int STOP_TIMED_OUT = -1;
    // SIGKILL, then waits.
    void Kill();

    // The path of the binary under test.
    static std::string Binary();

  private:
    int Wait();
    void Drain();

    pid_t _pid = -1;
    int _stdout = -1;
    std::uint16_t _port = 0;
    mutable std::mutex _outputMutex;
    std::string _output;
    std::thread _drain;
};

}  // namespace frogjump::server::testing
