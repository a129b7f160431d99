#include "tests/server/support/ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>

namespace frogjump::server::testing {
namespace {

constexpr auto START_TIMEOUT = std::chrono::seconds(30);
// A server that has not stopped by then hangs: it is killed, and Stop() says so.
constexpr auto STOP_TIMEOUT = std::chrono::seconds(30);

// True when the process has ended within `timeout`.
bool EndsWithin(pid_t pid, std::chrono::milliseconds timeout) {
    // A pidfd becomes readable when the process ends, which allows a wait with a time limit.
    // Polling it does not reap the child, so the status is left for Wait().
    int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0) {
        throw std::runtime_error("pidfd_open failed for the server under test");
    }
    pollfd ended{pidFd, POLLIN, 0};
    int ready = poll(&ended, 1, static_cast<int>(timeout.count()));
    close(pidFd);
    return ready == 1;
}

}  // namespace

std::string ServerProcess::Binary() {
    return FROGJUMP_SERVER_BINARY;
}

ServerProcess::ServerProcess(const std::filesystem::path& dataDir,
                             const std::vector<std::string>& extraArguments) {
    // Tests count the world's counter from zero.
    std::vector<std::string> arguments = {Binary(), "--listen", "127.0.0.1:0", "--data",
                                          dataDir.string()};
    arguments.insert(arguments.end(), {"--initial-total-seconds", "0"});
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    _pid = fork();
    if (_pid == 0) {
        // A test that dies (a failed assertion under a sanitizer) takes its server with it,
        // so that no orphan holds the test runner's output open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process; the parent then sees the pipe close and throws.
        _exit(127);
    }
    // As long as the parent held a write end too, read() could not report the end of the output
    // after the server's death.
    close(pipeEnds[1]);
    _stdout = pipeEnds[0];
    std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    std::smatch match;
    while (_port == 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd descriptor{_stdout, POLLIN, 0};
        char buffer[4096];
        ssize_t got = 0;
        if (left.count() <= 0 || poll(&descriptor, 1, static_cast<int>(left.count())) <= 0 ||
            (got = read(_stdout, buffer, sizeof buffer)) <= 0) {
            // The destructor does not run when the constructor throws, so the child is ended and
            // reaped here.
            Kill();
            throw std::runtime_error("frogjump-server did not start: " + _output);
        }
        _output.append(buffer, got);
        if (std::regex_search(_output, match, listening)) {
            _port = static_cast<std::uint16_t>(std::stoi(match[1]));
        }
    }
    // Output left unread would fill the pipe and block the server in a write.
    _drain = std::thread([this] { Drain(); });
}

ServerProcess::~ServerProcess() {
    if (_pid > 0) {
        Stop();
    }
    // The server has to be gone first: the closing of its end of the pipe is what ends Drain().
    if (_drain.joinable()) {
        _drain.join();
    }
    close(_stdout);
}

void ServerProcess::Drain() {
    char buffer[4096];
    for (ssize_t got; (got = read(_stdout, buffer, sizeof buffer)) > 0;) {
        std::lock_guard lock(_outputMutex);
        _output.append(buffer, got);
    }
}

std::uint16_t ServerProcess::MetricsPort() const {
    // The server names its metrics address before it says it listens.
    std::smatch match;
    std::string output = Output();
    if (!std::regex_search(output, match, std::regex("metrics on 127\\.0\\.0\\.1:([0-9]+)"))) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::stoi(match[1]));
}

std::string ServerProcess::Output() const {
    std::lock_guard lock(_outputMutex);
    return _output;
}

int ServerProcess::Wait() {
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
    // The process's end closed the pipe: once the drain has read the rest, Output() holds
    // every line the process wrote, its last ones too.
    if (_drain.joinable()) {
        _drain.join();
    }
    return status;
}

int ServerProcess::Stop() {
    kill(_pid, SIGTERM);
    if (!EndsWithin(_pid, STOP_TIMEOUT)) {
        Kill();
        return STOP_TIMED_OUT;
    }
    return Wait();
}

void ServerProcess::Kill() {
    kill(_pid, SIGKILL);
    Wait();
}

}  // namespace frogjump::server::testing
