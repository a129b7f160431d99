#include <gtest/gtest.h>
#include <poll.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>

#include "server/auth/Encoding.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/support/RawHttp.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

class HostileRequestTest : public ServerFixture {
  protected:
    // Goes around HttpClient, so that broken bytes reach the server as they stand.
    RawAnswer Send(const std::string& bytes) { return SendRaw(_server->Port(), bytes); }

    // Asks through the ordinary client, which shows that the server is still running and serving
    // others.
    void ExpectServerAnswers() { EXPECT_EQ(_client->Get("/v1/health").status, 200u); }
};

// `fields` must be whole lines, each with its own line end, since the last line end added here
// closes the head.
std::string Get(const std::string& target, const std::string& fields = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n";
}

// The Content-Length is always the true one; requests with a wrong length are written out by hand
// in the table below.
std::string Post(const std::string& target, const std::string& body,
                 const std::string& fields = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\n" + fields +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// `what` names the row in failure messages; `request` is sent exactly as it stands.
struct Malformed {
    const char* what;
    std::string request;
    unsigned status;
};

TEST_F(HostileRequestTest, MalformedRequestsGetAJsonErrorAndTheServerGoesOn) {
    const std::string watch = "Accept: text/event-stream\r\n";
    // 60,000 bytes, less than the 65,536 a body may have, so it is refused for its depth with 400
    // and not for its size with 413.
    const std::string deepList = std::string(30000, '[') + std::string(30000, ']');
    // Some rows need a word. %C3 opens a sequence of two bytes that %28 cannot continue, and
    // %C0%AF is an overlong form that UTF-8 forbids. The chunk size is a 1 with sixteen zeros in
    // hexadecimal, one more than 64 bits can hold. The function with a broken name gets 401 and
    // not 400, as the request carries no token.
    const std::vector<Malformed> table = {
        {"orderBy not UTF-8", Get("/v1/db/users?orderBy=%FF&limitToLast=1"), 400},
        {"limit not UTF-8", Get("/v1/db/users?orderBy=balance&limitToLast=%FF"), 400},
        {"raw byte in a parameter name", Get("/v1/db/users?\xff=1"), 400},
        {"raw byte and bad escape in a path", Get("/v1/db/\xff%ZZ"), 400},
        {"watch with a broken sequence", Get("/v1/db/users?orderBy=%C3%28&limitToLast=1", watch),
         400},
        {"watch of a path not UTF-8", Get("/v1/db/%C0%AF", watch), 400},
        {"function name not UTF-8", Post("/v1/functions/\xff", "{}"), 401},
        {"header over 8 KB", Get("/v1/health", "X-Big: " + std::string(9000, 'a') + "\r\n"), 431},
        {"path of 9000 characters", Get("/v1/db/" + std::string(9000, 'a')), 414},
        {"two Content-Lengths",
         "POST /v1/auth/signInWithIdToken HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
         "Content-Length: 3\r\n\r\n{}",
         400},
        {"negative Content-Length",
         "POST /v1/auth/signInWithIdToken HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", 400},
        {"chunk size of 2^64",
         "POST /v1/auth/signInWithIdToken HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
         "\r\n10000000000000000\r\n",
         400},
        {"body over 64 KiB", Post("/v1/auth/signInWithIdToken", std::string(70 * 1024, ' ')), 413},
        {"HTTP/0.9", "GET /v1/health HTTP/0.9\r\n\r\n", 505},
        {"HTTP/9.9", "GET /v1/health HTTP/9.9\r\nHost: x\r\n\r\n", 505},
        {"no version at all", "GET /v1/health\r\n\r\n", 400},
        {"OPTIONS", "OPTIONS /v1/health HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"DELETE of the tree", "DELETE /v1/db/users HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"list nested 30,000 deep", Post("/v1/auth/signInWithIdToken", deepList), 400},
        {"object nested 65 deep",
         Post("/v1/idp/accounts", std::string(65, '{') + std::string(65, '}')), 400},
    };
    for (const Malformed& row : table) {
        RawAnswer answer = Send(row.request);
        EXPECT_EQ(answer.status, row.status) << row.what;
        auto body = protocol::ParseJson(answer.body);
        // An ASSERT, since the lines below dereference the parsed body. Even a request that is not
        // proper HTTP must be answered with JSON.
        ASSERT_TRUE(body) << row.what << ": " << answer.body;
        EXPECT_TRUE((*body)["error"]["status"].is_string()) << row.what;
        EXPECT_TRUE((*body)["error"]["message"].is_string()) << row.what;
        // Asked after every row, so that a server that died is blamed on the request that did it.
        ExpectServerAnswers();
    }
}

TEST_F(HostileRequestTest, ABodyNestedTooDeepIsToldApartFromOneThatIsNoObject) {
    struct Case {
        std::string body;
        std::string message;
    };
    // The limit is tried from both sides. 65 lists are one too many, and in the second row that is
    // noticed before the text breaks off, so the depth is named and not the broken syntax. 64
    // lists are within the limit and valid JSON, but a list is no object. The last row simply ends
    // too early.
    const Case cases[] = {
        {std::string(65, '[') + std::string(65, ']'),
         "the request body nests deeper than 64 levels"},
        {"{\"a\":" + std::string(65, '[') + "1", "the request body nests deeper than 64 levels"},
        {std::string(64, '[') + std::string(64, ']'), "the request body must be a JSON object"},
        {"{\"a\":", "the request body must be a JSON object"},
    };
    for (const Case& c : cases) {
        RawAnswer answer = Send(Post("/v1/auth/signInWithIdToken", c.body));
        EXPECT_EQ(answer.status, 400u) << c.body;
        auto body = protocol::ParseJson(answer.body);
        ASSERT_TRUE(body) << answer.body;
        EXPECT_EQ((*body)["error"]["message"], c.message) << c.body;
    }
}

TEST_F(HostileRequestTest, OtherMethodsAreNotAllowedAndSayWhichAre) {
    RawAnswer options = Send("OPTIONS /v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(options.fields["Allow"], "GET, HEAD");
    RawAnswer get = Send(Get("/v1/functions/contribute"));
    EXPECT_EQ(get.status, 405u);
    EXPECT_EQ(get.fields["Allow"], "POST");
    // The method matters only where the path exists: an unknown path is 404, not 405.
    EXPECT_EQ(Send(Get("/v1/nothing")).status, 404u);
}

TEST_F(HostileRequestTest, HeadAnswersAsGetWithoutTheBody) {
    RawAnswer head = Send("HEAD /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.fields["Content-Length"], "22");  // {"status":"available"}
    // The length is announced as for a GET, yet no body follows.
    EXPECT_EQ(head.body, "");
}

TEST_F(HostileRequestTest, BearerSchemeIsCaseInsensitive) {
    TestPlayer ann = SignUp(*_client, "Ann");
    // Sets the same balance in every round, so the rounds differ in nothing but the way the scheme
    // is written.
    std::string body = R"({"data":{"value":3,"testUid":")" + ann.uid + R"("}})";
    for (const char* scheme : {"bearer", "BEARER", "Bearer"}) {
        RawAnswer answer =
            Send(Post("/v1/functions/updateBalance", body,
                      std::string("Authorization: ") + scheme + " " + ann.sessionToken + "\r\n"));
        EXPECT_EQ(answer.status, 200u) << scheme << ": " << answer.body;
    }
    // Without the space there is no scheme followed by a token, so the caller counts as not signed
    // in.
    RawAnswer glued = Send(Post("/v1/functions/updateBalance", body,
                                "Authorization: Bearer" + ann.sessionToken + "\r\n"));
    EXPECT_EQ(glued.status, 401u);
}

TEST_F(HostileRequestTest, AccessLogHasStatusReasonAndCallerButNoToken) {
    TestPlayer ann = SignUp(*_client, "Ann");
    // One call that is accepted and one that is refused for its value, so that the log has a line
    // of either kind with a known caller.
    _client->Call("updateBalance", {{"value", 1}, {"testUid", ann.uid}}, ann.sessionToken);
    _client->Call("updateBalance", {{"value", -1}, {"testUid", ann.uid}}, ann.sessionToken);
    // The query carries a made-up secret that must not turn up in the log.
    Send(Get("/v1/db/users?orderBy=%FF&limitToLast=1&secret=hunter2"));
    Send(Get("/v1/db/\xff\xfe"));
    Send("GET /v1/health HTTP/9.9\r\nHost: x\r\n\r\n");
    // The server is stopped before its output is read, so that the log is complete.
    EXPECT_EQ(_server->Stop(), 0);
    std::string log = _server->Output();
    EXPECT_NE(log.find("POST /v1/functions/updateBalance 200 "), std::string::npos) << log;
    EXPECT_NE(log.find(" uid=" + ann.uid), std::string::npos) << log;
    EXPECT_NE(log.find("POST /v1/functions/updateBalance 400 "), std::string::npos) << log;
    // The message has quotes of its own, which the log escapes with backslashes so that the end of
    // the reason stays clear.
    EXPECT_NE(log.find("reason=\"\\\"value\\\" must not be negative\""), std::string::npos) << log;
    // The status follows directly on the path: the query has been left off.
    EXPECT_NE(log.find("GET /v1/db/users 400 "), std::string::npos) << log;
    // The two raw bytes of the path appear percent-encoded; the last check below makes sure they
    // are nowhere in the log as they came.
    EXPECT_NE(log.find("GET /v1/db/%FF%FE 400 "), std::string::npos) << log;
    EXPECT_NE(log.find(" 505 "), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_EQ(log.find(ann.sessionToken), std::string::npos) << log;
    EXPECT_EQ(log.find('\xff'), std::string::npos) << log;
}

TEST_F(HostileRequestTest, AccessLogCutsALongPath) {
    Send(Get("/v1/db/" + std::string(300, 'a')));
    EXPECT_EQ(_server->Stop(), 0);
    std::string log = _server->Output();
    // The first 256 bytes of the path, then the mark of the cut.
    EXPECT_NE(log.find("GET /v1/db/" + std::string(249, 'a') + "... "), std::string::npos) << log;
    // "/v1/db/" takes 7 of the 256 bytes, which leaves 249 for the letters. 250 of them in a row
    // would mean the path was cut too late or not at all.
    EXPECT_EQ(log.find(std::string(250, 'a')), std::string::npos) << log;
}

// A refusal's reason repeats what the client sent (here a key id of 40,000 characters): its
// line stays short, and nothing in it can end the line, hide part of it or turn it around.
TEST_F(HostileRequestTest, AccessLogEscapesAndCutsTheReason) {
    std::string kid;
    for (const char* piece : {"\x1b[31m",
                              "\xc2\x9b"
                              "2J",
                              "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x80\x8b", "\n", "\r", "\x7f"}) {
        kid += piece;
    }
    kid += std::string(40'000 - kid.size(), 'k');
    Json claims = {{"iss", "http://127.0.0.1:" + std::to_string(_server->Port()) + "/v1/idp"},
                   {"sub", "frog-1"},
                   {"aud", "frogjump-local"},
                   {"exp", std::time(nullptr) + 600}};
    std::string token = Base64UrlEncode(Json{{"alg", "RS256"}, {"kid", kid}}.dump()) + "." +
                        Base64UrlEncode(claims.dump()) + "." + Base64UrlEncode("signature");
    EXPECT_EQ(_client->Post("/v1/auth/signInWithIdToken", {{"idToken", token}}).status, 401u);
    EXPECT_EQ(_server->Stop(), 0);
    std::istringstream lines(_server->Output());
    std::string refused;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("POST /v1/auth/signInWithIdToken 401") != std::string::npos) {
            refused = line;
        }
    }
    ASSERT_FALSE(refused.empty()) << _server->Output();
    EXPECT_LT(refused.size(), 1000u) << refused;
    for (const char* escaped : {"\\u001B[31m", "\\u009B2J", "\\u202E", "\\u2066", "\\u200B",
                                "\\u000A", "\\u000D", "\\u007F"}) {
        EXPECT_NE(refused.find(escaped), std::string::npos) << escaped << " in " << refused;
    }
    for (const char* raw :
         {"\x1b", "\xc2\x9b", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x80\x8b", "\r", "\x7f"}) {
        EXPECT_EQ(refused.find(raw), std::string::npos) << "raw bytes in " << refused;
    }
    EXPECT_TRUE(refused.ends_with("...")) << refused;
}

// As the log stamps it, to the second: 2026-01-31T12:34:56.
std::string UtcSecond(std::chrono::system_clock::time_point time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    // Fills the structure given to it rather than a static one shared by the whole process.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

TEST_F(HostileRequestTest, EveryLogLineStartsWithItsUtcTimeToTheMillisecond) {
    // The two times enclose the server's handling of the request, so its stamp must lie between
    // them, both ends included.
    auto before = std::chrono::system_clock::now();
    Send(Get("/v1/health"));
    EXPECT_EQ(_server->Stop(), 0);
    auto after = std::chrono::system_clock::now();
    std::istringstream lines(_server->Output());
    // Matched against the whole line: the stamp, one space, and then some text that does not
    // itself start with a space.
    const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \S.*)");
    bool sawRequest = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
        if (line.find(" GET /v1/health 200 ") != std::string::npos) {
            sawRequest = true;
            // Date, T and time to the second are 10 + 1 + 8 = 19 characters, which leaves off the
            // milliseconds.
            std::string second = line.substr(0, 19);
            // The stamps have a fixed width and go from year to second, so comparing them as text
            // compares the times.
            EXPECT_LE(UtcSecond(before), second) << line;
            EXPECT_GE(UtcSecond(after), second) << line;
        }
    }
    // Without this, a log with no line for the request would pass.
    EXPECT_TRUE(sawRequest) << _server->Output();
}

// What a client reads on its connection within `wait`, and whether the server closed it.
struct Received {
    std::string text;
    bool closed = false;
};

// Collects what arrives until the time is up or the connection ends, whichever comes first.
// Several reads may be needed, as an answer can arrive in pieces.
Received ReadFor(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds wait) {
    Received received;
    auto start = std::chrono::steady_clock::now();
    auto end = start + wait;
    for (auto now = start; now < end; now = std::chrono::steady_clock::now()) {
        pollfd ready{socket.native_handle(), POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        // The milliseconds left are rounded down, so with less than one to go poll would get 0 and
        // the loop would spin; the 1 added prevents that. A timeout or an interrupted call just
        // goes back to the check of the clock.
        if (poll(&ready, 1, static_cast<int>(left.count()) + 1) <= 0) {
            continue;
        }
        char buffer[4096];
        ssize_t got = recv(socket.native_handle(), buffer, sizeof buffer, 0);
        // 0 means the server closed its side, a negative result that the connection failed, such
        // as by a reset; both count as closed.
        if (got <= 0) {
            received.closed = true;
            break;
        }
        received.text.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

// A client that keeps a connection without asking anything is dropped: a new connection at the
// first-request timeout, one that has asked at the idle timeout, counted from its last answer; a
// watch is the watch hub's and stays open.
TEST(IdleConnectionTest, IsClosedAtItsTimeoutUnlessItWatches) {
    using namespace std::chrono_literals;
    TempDir data;
    ServerProcess server(data.Path(),
                         {"--first-request-timeout-seconds", "1", "--idle-timeout-seconds", "3"});
    struct Case {
        const char* what;
        std::string request;
        const char* answer;                     // what the server sends before the timeout
        std::chrono::milliseconds closedAfter;  // zero: stays open
    };
    const Case CASES[] = {
        {"silent", "", "", 1s},
        {"a request begun", "GET /v1/health HTTP/1.1\r\n", "", 1s},
        {"asked once", "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n", "200 OK", 3s},
        {"watching",
         "GET /v1/db/totalSeconds HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n",
         "data:", 0s},
    };
    for (const Case& c : CASES) {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), server.Port()});
        auto start = std::chrono::steady_clock::now();
        boost::asio::write(socket, boost::asio::buffer(c.request));
        Received received = ReadFor(socket, 5s);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(received.closed, c.closedAfter > 0s) << c.what;
        EXPECT_NE(received.text.find(c.answer), std::string::npos)
            << c.what << ": " << received.text;
        if (received.closed) {
            EXPECT_GE(took, c.closedAfter - 100ms) << c.what;
            EXPECT_LT(took, c.closedAfter + 1500ms) << c.what;
        }
    }
    EXPECT_EQ(HttpClient(server.Port()).Get("/v1/health").status, 200u);
}

}  // namespace
}  // namespace frogjump::server::testing
