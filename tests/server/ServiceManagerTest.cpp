/*
 * Plays the part of a service manager: it binds a Unix datagram socket, starts a server that is
 * told of it through the environment, and reads the notifications the server sends. The test then
 * takes the server through start, SIGHUP and stop, expecting the messages in that order.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

// The socket a service manager reads its services' notifications on, named to the server by
// NOTIFY_SOCKET as systemd does.
class NotifySocket {
  public:
    // The path is built from _folder, which must therefore stay declared before _path.
    NotifySocket() : _path((_folder.Path() / "notify").string()) {
        // A datagram socket keeps message boundaries, so one recv returns one whole notification.
        _socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most one byte less than the field is copied into a zeroed address, so the path always
        // ends in a NUL.
        _path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (_socket < 0 ||
            bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot bind the notification socket " + _path);
        }
    }
    ~NotifySocket() { close(_socket); }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    // A server started in `start` is told of this socket; the test's own environment is left
    // as it was.
    template <typename Start>
    auto Started(Start start) {
        // The variable must be set before `start` launches the process, since a child takes its
        // environment at launch.
        setenv("NOTIFY_SOCKET", _path.c_str(), 1);
        auto started = start();
        unsetenv("NOTIFY_SOCKET");
        return started;
    }

    // The next notification, or nullopt when none comes within 20 s.
    std::optional<std::string> Next() {
        pollfd ready{_socket, POLLIN, 0};
        if (poll(&ready, 1, 20'000) != 1) {
            return std::nullopt;
        }
        char buffer[4096];
        ssize_t got = recv(_socket, buffer, sizeof buffer, 0);
        return got < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, got));
    }

  private:
    TempDir _folder;
    std::string _path;
    int _socket = -1;
};

TEST(ServiceManagerTest, TheServerSaysWhenItIsReadyReloadingAndStopping) {
    NotifySocket manager;
    TempDir data;
    auto server = manager.Started([&] { return std::make_unique<ServerProcess>(data.Path()); });
    EXPECT_EQ(manager.Next(), "READY=1") << server->Output();
    EXPECT_EQ(HttpClient(server->Port()).Get("/v1/health").status, 200u);

    ASSERT_EQ(kill(server->Pid(), SIGHUP), 0);
    std::optional<std::string> reloading = manager.Next();
    ASSERT_TRUE(reloading);
    // The time after the equals sign differs on every run, so only the beginning is compared.
    EXPECT_TRUE(reloading->starts_with("RELOADING=1\nMONOTONIC_USEC=")) << *reloading;
    EXPECT_EQ(manager.Next(), "READY=1");
    EXPECT_TRUE(server->WaitForOutput("plain HTTP: there is nothing to reload"));
    EXPECT_EQ(HttpClient(server->Port()).Get("/v1/health").status, 200u)
        << "a SIGHUP leaves the server serving";

    EXPECT_EQ(server->Stop(), 0) << server->Output();
    // The datagram waits in the socket, so it can be read after the server has exited.
    EXPECT_EQ(manager.Next(), "STOPPING=1");
}

}  // namespace
}  // namespace frogjump::server::testing
