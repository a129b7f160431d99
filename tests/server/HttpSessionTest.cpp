#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <boost/asio/write.hpp>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace frogjump::server::testing
