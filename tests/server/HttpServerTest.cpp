#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

using namespace std::chrono_literals;

// The whole of 127.0.0.0/8 is this machine: connections from 127.0.0.2 come from another address
// than the honest client's 127.0.0.1.
constexpr const char* CROWD_ADDRESS = "127.0.0.2";

// A connection from `from` to the server, as a bare descriptor; -1 when none could be made.
int ConnectFrom(const char* from, std::uint16_t port) {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return -1;
    }
    int late = 1;  // the port is chosen with the server's address, so that 20,000 fit
    setsockopt(socket, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, from, &address.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        connect(socket, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

void Send(int socket, const std::string& bytes) {
    ASSERT_EQ(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

// Whether the server closes `socket` (it may send an answer first) within `wait`.
bool ClosedWithin(int socket, std::chrono::milliseconds wait) {
    auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd ready{socket, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[4096];
        if (recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
            return true;
        }
    }
}

// Closes, and drops from `open`, every connection that the server has closed, waiting up to
// `wait` for the first.
void ForgetClosed(std::vector<int>& open, std::chrono::milliseconds wait = 0ms) {
    std::vector<pollfd> polled;
    for (int socket : open) {
        polled.push_back({socket, POLLRDHUP, 0});
    }
    poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
    open.clear();
    for (const pollfd& each : polled) {
        if ((each.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            close(each.fd);
        } else {
            open.push_back(each.fd);
        }
    }
}

const std::string HEALTH = "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
const std::string WATCH =
    "GET /v1/db/totalSeconds HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n";

// An address holds as many connections as its cap, watches included; one more is closed unread,
// and a seat given back is taken again. Other addresses are served all along.
TEST(HttpServerTest, AnAddressHoldsNoMoreConnectionsThanItsCap) {
    TempDir data;
    ServerProcess server(data.Path(), {"--max-connections-per-client", "3"});
    int watch = ConnectFrom(CROWD_ADDRESS, server.Port());
    Send(watch, WATCH);
    int asked = ConnectFrom(CROWD_ADDRESS, server.Port());
    Send(asked, HEALTH);
    int silent = ConnectFrom(CROWD_ADDRESS, server.Port());
    ASSERT_GE(silent, 0);
    int over = ConnectFrom(CROWD_ADDRESS, server.Port());
    EXPECT_TRUE(ClosedWithin(over, 2s)) << "the fourth connection of one address";
    EXPECT_FALSE(ClosedWithin(watch, 200ms));
    EXPECT_FALSE(ClosedWithin(asked, 200ms));
    EXPECT_EQ(HttpClient(server.Port()).Get("/v1/health").status, 200u) << "another address";
    close(over);

    close(watch);  // the watch's seat is given back once the server sees it gone
    bool served = false;
    for (auto end = std::chrono::steady_clock::now() + 5s;
         !served && std::chrono::steady_clock::now() < end;) {
        int again = ConnectFrom(CROWD_ADDRESS, server.Port());
        Send(again, HEALTH);
        char buffer[64] = {};
        pollfd ready{again, POLLIN, 0};
        served = poll(&ready, 1, 1000) == 1 && recv(again, buffer, sizeof buffer - 1, 0) > 0 &&
                 std::string(buffer).starts_with("HTTP/1.1 200");
        close(again);
    }
    EXPECT_TRUE(served) << "a seat given back";
    close(asked);
    close(silent);
}

// 20,500 connections from one address that never ask anything (more than the descriptors the
// server may open): the server keeps no more than the address's cap, and an honest health check
// from another address is answered at once.
TEST(HttpServerTest, AFloodOfIdleConnectionsFromOneAddressLeavesRoomForOthers) {
    TempDir data;
    ServerProcess server(data.Path());
    constexpr int FLOOD = 20'500;
    constexpr std::size_t CAP = 1200;  // the default cap of one address
    std::vector<int> open;
    int failed = 0;
    for (int made = 0; made < FLOOD; ++made) {
        int socket = ConnectFrom(CROWD_ADDRESS, server.Port());
        if (socket < 0) {
            ++failed;
        } else {
            open.push_back(socket);
        }
        if (made % 500 == 499) {
            ForgetClosed(open);
        }
    }
    EXPECT_EQ(failed, 0) << "connections that could not be made";
    for (auto end = std::chrono::steady_clock::now() + 5s;
         open.size() > CAP && std::chrono::steady_clock::now() < end;) {
        ForgetClosed(open, 100ms);  // the closes of the last ones are on their way
    }
    EXPECT_LE(open.size(), CAP) << "connections the server keeps from one address";

    auto asked = std::chrono::steady_clock::now();
    HttpAnswer health = HttpClient(server.Port()).Get("/v1/health");
    auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(health.status, 200u);
    EXPECT_LT(took, 2s);
    for (int socket : open) {
        close(socket);
    }
}

}  // namespace
}  // namespace frogjump::server::testing
