#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <boost/asio/write.hpp>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;

// A client connection that writes its bytes in the pieces it is given, each sent on its own.
class PieceClient {
  public:
    explicit PieceClient(std::uint16_t port) : _socket(_io) {
        _socket.connect({asio::ip::make_address("127.0.0.1"), port});
        _socket.set_option(asio::ip::tcp::no_delay(true));
        timeval limit{10, 0};  // a server that never answers fails the test instead of hanging it
        setsockopt(_socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }

    void Write(std::string_view bytes) { asio::write(_socket, asio::buffer(bytes)); }

    // Whether the server sends anything within `wait`.
    bool Quiet(std::chrono::milliseconds wait) {
        pollfd ready{_socket.native_handle(), POLLIN, 0};
        return poll(&ready, 1, static_cast<int>(wait.count())) == 0;
    }

    http::response<http::string_body> Read() {
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        http::read(_socket, _buffer, parser);
        return parser.release();
    }

    asio::ip::tcp::socket& Socket() { return _socket; }

  private:
    asio::io_context _io;
    asio::ip::tcp::socket _socket;
    beast::flat_buffer _buffer;
};

std::string HealthRequest() {
    return "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
}

std::string TestClockRequest() {
    std::string body = R"({"seconds": 0})";
    return "POST /v1/test/clock HTTP/1.1\r\nHost: x\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// However a request's bytes arrive, it is answered once all of them are there, and the
// connection goes on with the next request.
TEST(HttpSessionTest, ARequestIsAnsweredOnceItsLastPieceArrives) {
    TempDir data;
    ServerProcess server(data.Path(), {"--test-clock"});
    std::string post = TestClockRequest();
    std::size_t bodyStart = post.find("\r\n\r\n") + 4;
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
    };
    const Case CASES[] = {
        {"inside the request line", {post.substr(0, 6), post.substr(6)}},
        {"inside a header field", {post.substr(0, 30), post.substr(30)}},
        {"between the header and the body", {post.substr(0, bodyStart), post.substr(bodyStart)}},
        {"inside the body", {post.substr(0, bodyStart + 3), post.substr(bodyStart + 3)}},
        {"byte by byte at the end",
         {post.substr(0, post.size() - 2), post.substr(post.size() - 2, 1),
          post.substr(post.size() - 1)}},
    };
    for (const Case& c : CASES) {
        PieceClient client(server.Port());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            if (i > 0) {
                EXPECT_TRUE(client.Quiet(20ms)) << c.what << ": answered before the whole request";
            }
            client.Write(c.pieces[i]);
        }
        auto answer = client.Read();
        EXPECT_EQ(answer.result_int(), 200u) << c.what;
        EXPECT_NE(answer.body().find("\"now\""), std::string::npos)
            << c.what << ": " << answer.body();
        client.Write(HealthRequest());
        EXPECT_EQ(client.Read().result_int(), 200u) << c.what << ": the next request";
    }
}

// Requests sent together, before any answer, are answered in their order.
TEST(HttpSessionTest, RequestsSentTogetherAreAnsweredInTheirOrder) {
    TempDir data;
    ServerProcess server(data.Path(), {"--test-clock"});
    PieceClient client(server.Port());
    client.Write(HealthRequest() + TestClockRequest() +
                 "GET /v1/nowhere HTTP/1.1\r\nHost: x\r\n\r\n" + HealthRequest());
    auto health = client.Read();
    auto clock = client.Read();
    auto missing = client.Read();
    auto again = client.Read();
    EXPECT_EQ(health.result_int(), 200u);
    EXPECT_NE(health.body().find("available"), std::string::npos) << health.body();
    EXPECT_EQ(clock.result_int(), 200u);
    EXPECT_NE(clock.body().find("\"now\""), std::string::npos) << clock.body();
    EXPECT_EQ(missing.result_int(), 404u);
    EXPECT_EQ(again.result_int(), 200u);
}

// An answer larger than the socket takes at once (the client's small receive buffer keeps it
// from taking more than a few megabytes) goes out whole and in order, and the connection then
// serves the next request.
TEST(HttpSessionTest, AnAnswerLargerThanTheSocketTakesArrivesWhole) {
    TempDir data;
    std::filesystem::path web = data.Path() / "web";
    std::filesystem::create_directories(web);
    std::string page;
    for (int line = 0; page.size() < 16 * 1024 * 1024; ++line) {
        page += "line " + std::to_string(line) + "\n";
    }
    std::ofstream(web / "index.html", std::ios::binary) << page;
    ServerProcess server(data.Path() / "server", {"--web-root", web.string()});
    PieceClient client(server.Port());
    int receiveBuffer = 64 * 1024;
    setsockopt(client.Socket().native_handle(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
               sizeof receiveBuffer);
    client.Write("GET /play/index.html HTTP/1.1\r\nHost: x\r\n\r\n");
    auto answer = client.Read();
    EXPECT_EQ(answer.result_int(), 200u);
    EXPECT_EQ(answer.body().size(), page.size());
    EXPECT_TRUE(answer.body() == page) << "the page arrived changed";
    client.Write(HealthRequest());
    EXPECT_EQ(client.Read().result_int(), 200u);
}

// A web root with a file far larger than a socket takes, as the browser build's .wasm is.
class LargeFileRoot {
  public:
    static constexpr std::size_t BYTES = 16 * 1024 * 1024;

    LargeFileRoot() {
        std::filesystem::create_directories(Root());
        std::ofstream(Root() / "index.html") << "<!doctype html>";
        std::ofstream(Root() / "frogjump.wasm", std::ios::binary) << std::string(BYTES, 'w');
    }

    std::filesystem::path Root() const { return _data.Path() / "web"; }
    std::filesystem::path ServerData() const { return _data.Path() / "server"; }

  private:
    TempDir _data;
};

const std::string WASM_REQUEST = "GET /play/frogjump.wasm HTTP/1.1\r\nHost: x\r\n\r\n";

// A client that takes only a little at a time: its receive buffer is small.
void ReadSlowly(PieceClient& client) {
    int receiveBuffer = 16 * 1024;
    setsockopt(client.Socket().native_handle(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
               sizeof receiveBuffer);
}

// Waits until the server has written all that the client's socket takes: what it holds stops
// growing for a second (a busy machine may keep the server from writing for a moment).
void WaitUntilStalled(PieceClient& client) {
    constexpr int QUIET_POLLS = 5;
    int held = -1;
    int quiet = 0;
    for (int now = 0; quiet < QUIET_POLLS; held = now) {
        // Not a poll for input, which returns at once while anything is held.
        std::this_thread::sleep_for(200ms);
        ioctl(client.Socket().native_handle(), FIONREAD, &now);
        quiet = now == held && now > 0 ? quiet + 1 : 0;
    }
}

// Everything the server sends until it closes the connection (within 30 s).
std::size_t BytesUntilClosed(PieceClient& client) {
    std::size_t total = 0;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = recv(client.Socket().native_handle(), buffer, sizeof buffer, 0);
        if (got <= 0) {
            return total;
        }
        total += static_cast<std::size_t>(got);
    }
}

// A client that sends requests without reading the answers: the server reads no further while
// an answer waits to go out, so the client's writes soon stop being taken instead of piling up
// in the server.
TEST(HttpSessionTest, AConnectionIsNotReadWhileItsAnswerWaits) {
    TempDir data;
    ServerProcess server(data.Path());
    PieceClient client(server.Port());
    ReadSlowly(client);
    std::string requests;
    while (requests.size() < 64 * 1024) {
        requests += HealthRequest();
    }
    int socket = client.Socket().native_handle();
    std::size_t taken = 0;
    for (;;) {
        pollfd writable{socket, POLLOUT, 0};
        if (poll(&writable, 1, 1000) != 1) {
            break;  // a whole second without room: the server has stopped reading
        }
        ssize_t sent = send(socket, requests.data(), requests.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ASSERT_GT(sent, 0);
        taken += static_cast<std::size_t>(sent);
        ASSERT_LT(taken, 256u * 1024 * 1024) << "the server reads whatever it is sent";
    }
    EXPECT_LT(taken, 64u * 1024 * 1024);
    EXPECT_EQ(HttpClient(server.Port()).Get("/v1/health").status, 200u);
}

// Answers waiting for slow readers share one budget: a reader whose answer does not fit is
// dropped, the one within it is served whole, and the budget it held is free again afterwards.
TEST(HttpSessionTest, ASlowReaderPastTheOutputBudgetIsDropped) {
    LargeFileRoot web;
    // One piece of a file (64 KiB) fits, two do not.
    ServerProcess server(web.ServerData(),
                         {"--web-root", web.Root().string(), "--max-unsent-bytes", "100000"});
    PieceClient first(server.Port());
    ReadSlowly(first);
    first.Write(WASM_REQUEST);
    WaitUntilStalled(first);

    PieceClient second(server.Port());
    ReadSlowly(second);
    second.Write(WASM_REQUEST);
    EXPECT_LT(BytesUntilClosed(second), LargeFileRoot::BYTES) << "the reader over the budget";

    auto whole = first.Read();
    EXPECT_EQ(whole.result_int(), 200u);
    EXPECT_EQ(whole.body().size(), LargeFileRoot::BYTES);
    PieceClient third(server.Port());
    ReadSlowly(third);
    third.Write(WASM_REQUEST);
    EXPECT_EQ(third.Read().body().size(), LargeFileRoot::BYTES)
        << "after the budget was given back";
}

// A request's time in the access log runs from its first byte, not from when it was whole.
TEST(HttpSessionTest, TheLoggedDurationRunsFromTheFirstByte) {
    TempDir data;
    ServerProcess server(data.Path());
    PieceClient client(server.Port());
    client.Write("GET /v1/health HTTP/1.1\r\n");
    EXPECT_TRUE(client.Quiet(500ms));
    client.Write("Host: x\r\n\r\n");
    EXPECT_EQ(client.Read().result_int(), 200u);
    EXPECT_EQ(server.Stop(), 0);
    std::smatch match;
    std::string log = server.Output();
    ASSERT_TRUE(std::regex_search(log, match, std::regex(R"(GET /v1/health 200 ([0-9.]+)ms)")))
        << log;
    // The server may read the first line a little after it was sent, so the bound is below the
    // half second between the two writes; counted from the request's end it would be near 0.
    EXPECT_GE(std::stod(match[1]), 400.0) << match[0];
}

}  // namespace
}  // namespace frogjump::server::testing
