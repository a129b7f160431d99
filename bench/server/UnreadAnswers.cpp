// Load tool: the server's memory while many clients ask for the browser build's .wasm and never
// read the answer. Run it from a release build:
//   build/release/bench/server/bench_unread_answers [--connections 300] [--file-mib 32]
//       [--server PATH]
// --server measures another build of frogjump-server the same way, to compare.
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/server/ResidentMemory.h"
#include "commandline/ParseArguments.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::bench {
namespace {

namespace asio = boost::asio;
using server::testing::ServerProcess;
using server::testing::TempDir;

struct Options {
    int connections = 300;
    int fileMib = 32;
    std::string server = ServerProcess::Binary();
};

// Dividing as a double keeps the fraction: 1572864 bytes give 1.5, where integer division would
// give 1.
double Mib(long bytes) {
    return static_cast<double>(bytes) / (1024 * 1024);
}

// The server's resident memory once it has stopped growing (sampled every 200 ms, at most 20 s),
// and the highest it reached.
long SettledResidentBytes(int pid, long& peak) {
    // No real size is negative, so the first sample cannot pass for a repeat and end the loop.
    long last = -1;
    for (int sample = 0; sample < 100; ++sample) {
        // With no descriptors to watch, poll is a plain 200 ms sleep. It comes before each
        // reading, so 100 samples make up the 20 s limit.
        poll(nullptr, 0, 200);
        long now = ResidentBytes(pid);
        // Only raised, never reset, so a caller can carry one peak through several calls. A spike
        // between two samples goes unseen.
        peak = std::max(peak, now);
        // Settled means two successive readings that are exactly equal.
        if (now == last) {
            return now;
        }
        last = now;
    }
    // Still changing at the limit: the latest reading stands in for a settled one.
    return last;
}

void Run(const Options& options) {
    TempDir data;
    std::filesystem::path web = data.Path() / "web";
    std::filesystem::create_directories(web);
    std::ofstream(web / "index.html") << "<!doctype html>";
    std::string megabyte(1024 * 1024, 'w');
    {
        // The inner block closes the stream, so the whole file is flushed to disk before the
        // server starts.
        std::ofstream wasm(web / "frogjump.wasm", std::ios::binary);
        for (int i = 0; i < options.fileMib; ++i) {
            wasm << megabyte;
        }
    }
    ServerProcess server(data.Path() / "server", {"--web-root", web.string()}, options.server);
    // The baseline has to be read before the first client connects.
    long idle = ResidentBytes(server.Pid());
    // Never run, as the socket calls below all block. Declared before the sockets because it must
    // outlive them.
    asio::io_context io;
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> readers;
    const std::string request = "GET /play/frogjump.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < options.connections; ++i) {
        auto socket = std::make_unique<asio::ip::tcp::socket>(io);
        // Opened by hand so that the receive buffer can be set before connecting; TCP settles its
        // window scaling in the handshake.
        socket->open(asio::ip::tcp::v4());
        int receiveBuffer = 16 * 1024;  // a phone on a slow network, or one that never reads
        setsockopt(socket->native_handle(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
                   sizeof receiveBuffer);
        socket->connect({asio::ip::make_address("127.0.0.1"), server.Port()});
        asio::write(*socket, asio::buffer(request));
        // Keeps the connection open with its answer unread; a socket destroyed here would close at
        // the end of each pass.
        readers.push_back(std::move(socket));
    }
    long peak = 0;
    long held = SettledResidentBytes(server.Pid(), peak);
    // Destroying the sockets closes every connection, so the next measurement shows what the
    // server still holds without them.
    readers.clear();
    long after = SettledResidentBytes(server.Pid(), peak);
    fmt::print(
        "{} unread GETs of a {} MiB .wasm: server RSS {:.1f} MiB idle, {:.1f} MiB while they "
        "wait (peak {:.1f} MiB), {:.1f} MiB after they close\n",
        options.connections, options.fileMib, Mib(idle), Mib(held), Mib(peak), Mib(after));
}

}  // namespace
}  // namespace frogjump::bench

int main(int argc, char** argv) {
    using namespace frogjump::bench;
    CLI::App app{
        "bench_unread_answers: the server's memory while many clients ask for the browser "
        "build's .wasm and never read the answer"};
    Options options;
    app.add_option("--connections", options.connections, "clients that never read")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--file-mib", options.fileMib, "size of the .wasm served, in MiB")
        ->capture_default_str()
        ->check(CLI::Range(1, 4096));
    app.add_option("--server", options.server, "the frogjump-server build to measure")
        ->capture_default_str();
    if (auto status = frogjump::commandline::ParseArguments(app, argc, argv)) {
        return *status;
    }
    // A failed connect or write throws out of Run, whose locals, the server process and temporary
    // directory among them, are destroyed before the message is printed.
    try {
        Run(options);
        return 0;
    } catch (const std::exception& error) {
        fmt::print(stderr, "bench_unread_answers: {}\n", error.what());
        return 1;
    }
}
