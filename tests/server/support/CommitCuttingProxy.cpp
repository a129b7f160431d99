/*
 * Relays every accepted connection to the database's port and back, each on a thread of its own,
 * while looking for COMMIT in the bytes. Once armed, the first relay to see its client send one
 * claims the cut, withholds the database's bytes from then on and closes both sockets when the
 * matching answer comes. The accepting thread and the relays poll with a short timeout so that
 * they notice the stop flag the destructor sets.
 */
#include "tests/server/support/CommitCuttingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace frogjump::server::testing {
namespace {

// The longest an idle thread sleeps before it looks at _stopping again, and so roughly what the
// destructor waits for.
constexpr int POLL_INTERVAL_MS = 50;
// COMMIT as the client sends it (a query's text ends in NUL) and as the database names the
// command it completed.
constexpr std::string_view COMMIT = std::string_view("COMMIT\0", 7);

int ConnectTo(int port) {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// Finds `word` in what came through a socket, also across two reads: `tail` keeps the end of
// the read before.
bool Seen(std::string& tail, std::string_view read, std::string_view word) {
    tail.append(read);
    bool seen = tail.find(word) != std::string::npos;
    // A word split over two reads leaves at most all but one of its bytes in the first, so keeping
    // word.size() bytes is enough: "COM" stays in the tail and completes the match when "MIT" and
    // the NUL follow.
    if (tail.size() > word.size()) {
        tail.erase(0, tail.size() - word.size());
    }
    return seen;
}

}  // namespace

CommitCuttingProxy::CommitCuttingProxy(const std::string& databaseUrl) {
    std::size_t host = databaseUrl.find('@') + 1;
    std::size_t colon = databaseUrl.find(':', host);
    std::size_t slash = databaseUrl.find('/', colon);
    if (host == 0 || colon == std::string::npos || slash == std::string::npos) {
        throw std::invalid_argument("a database URL without USER@HOST:PORT/: " + databaseUrl);
    }
    _databasePort = std::stoi(databaseUrl.substr(colon + 1, slash - colon - 1));

    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is left at 0, so the system picks a free one; getsockname then writes it into
    // `address` for the URL below.
    if (bind(_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(_listener, 64) != 0 ||
        getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(_listener);
        throw std::runtime_error("the proxy cannot listen");
    }
    _url = databaseUrl.substr(0, host) + "127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
           databaseUrl.substr(slash);
    _acceptor = std::thread([this] { Accept(); });
}

CommitCuttingProxy::~CommitCuttingProxy() {
    _stopping = true;
    // Joined before the mutex is taken: Accept may need the mutex to add a last relay, and once it
    // has ended _relays no longer grows.
    _acceptor.join();
    close(_listener);
    std::lock_guard lock(_mutex);
    for (std::thread& relay : _relays) {
        relay.join();
    }
}

void CommitCuttingProxy::Accept() {
    while (!_stopping) {
        pollfd waiting{_listener, POLLIN, 0};
        if (poll(&waiting, 1, POLL_INTERVAL_MS) <= 0) {
            continue;
        }
        int client = accept(_listener, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        int server = ConnectTo(_databasePort);
        if (server < 0) {
            close(client);
            continue;
        }
        std::lock_guard lock(_mutex);
        _relays.emplace_back([this, client, server] { Relay(client, server); });
    }
}

void CommitCuttingProxy::Relay(int client, int server) {
    std::string sentTail;
    std::string answeredTail;
    bool cutting = false;  // this connection's COMMIT went: its answers are held back
    std::array<char, 65536> buffer;
    while (!_stopping) {
        std::array<pollfd, 2> sockets{pollfd{client, POLLIN, 0}, pollfd{server, POLLIN, 0}};
        if (poll(sockets.data(), sockets.size(), POLL_INTERVAL_MS) <= 0) {
            continue;
        }
        // Any event counts, hang-ups and errors included: recv then returns 0 or less and the
        // relay ends. The COMMIT is passed on before `cutting` is set, and the same thread reads
        // the answer later, so the answer cannot slip through to the client.
        if (sockets[0].revents != 0) {
            ssize_t read = recv(client, buffer.data(), buffer.size(), 0);
            if (read <= 0 || send(server, buffer.data(), read, MSG_NOSIGNAL) != read) {
                break;
            }
            if (!cutting && _armed &&
                Seen(sentTail, std::string_view(buffer.data(), read), COMMIT)) {
                // Several relays may see the flag armed at once; exchange returns true to just
                // one, and the others go on relaying.
                cutting = _armed.exchange(false);  // one connection is cut per arming
            }
        }
        if (sockets[1].revents != 0) {
            ssize_t read = recv(server, buffer.data(), buffer.size(), 0);
            if (read <= 0) {
                break;
            }
            if (!cutting) {
                if (send(client, buffer.data(), read, MSG_NOSIGNAL) != read) {
                    break;
                }
            } else if (Seen(answeredTail, std::string_view(buffer.data(), read), COMMIT)) {
                // Set before the sockets close, so a test whose client has just lost its
                // connection already finds Cut() true.
                _cut = true;  // the database committed; the client never hears of it
                break;
            }
        }
    }
    close(client);
    close(server);
}

}  // namespace frogjump::server::testing
