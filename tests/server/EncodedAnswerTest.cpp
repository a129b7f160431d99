/*
 * Encodes HTTP answers and reads the bytes back with Beast's own parser, so what counts is what a
 * client understands and not how the text looks. ParseOne also tells how many bytes an answer
 * took, which lets the tests read several from one stream and notice a wrong length.
 */
#include <gtest/gtest.h>

#include <boost/beast/core/flat_buffer.hpp>

#include "server/http/EncodedAnswer.h"

namespace frogjump::server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// One answer read from a stream, and how far it reached, so the caller can go on with the next one
// behind it.
struct Parsed {
    http::response<http::string_body> response;
    std::size_t consumed = 0;  // bytes of the stream the answer took
};

// Reads one answer from the start of `stream` as a client would; `toHead` tells the parser the
// request was a HEAD, so that the answer has no body whatever its Content-Length says.
Parsed ParseOne(std::string_view stream, bool toHead) {
    http::response_parser<http::string_body> parser;
    // Has to be set before any bytes are put in. The parser is then done at the end of the head,
    // even where Content-Length announces a body.
    parser.skip(toHead);
    // Without this the parser would stop after the head and want another call for the body, and
    // is_done would fail below.
    parser.eager(true);
    beast::error_code error;
    // Stops at the end of the first answer; bytes that follow are left alone and not counted.
    std::size_t consumed = parser.put(boost::asio::buffer(stream.data(), stream.size()), error);
    EXPECT_FALSE(error) << error.message() << " in: " << stream;
    EXPECT_TRUE(parser.is_done()) << stream;
    return {parser.release(), consumed};
}

// Head and body are kept apart in the answer; joined in this order they are what goes over the
// connection.
std::string Bytes(const EncodedAnswer& answer) {
    return answer.head + answer.body;
}

TEST(EncodedAnswerTest, ClientsReadBackWhatWasEncoded) {
    struct Case {
        const char* name;
        unsigned status;
        std::vector<std::pair<std::string, std::string>> fields;
        std::string body;
        bool keepAlive;
    };
    const std::vector<Case> cases = {
        {"a JSON result kept open", 200, {}, R"({"result":1})", true},
        {"a refusal with its wait", 429, {{"Retry-After", "30"}}, R"({"error":{}})", true},
        {"the last answer on the connection", 405, {{"Allow", "GET, HEAD"}}, "{}", false},
        {"an empty body", 500, {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncodedAnswer answer =
            EncodeAnswer(c.status, "application/json", c.fields, c.body, c.keepAlive, false);
        std::string bytes = Bytes(answer);
        Parsed parsed = ParseOne(bytes, false);
        // Every byte belongs to the answer: a Content-Length smaller than the body would leave
        // some over.
        EXPECT_EQ(parsed.consumed, bytes.size());
        EXPECT_EQ(parsed.response.result_int(), c.status);
        EXPECT_EQ(parsed.response[http::field::content_type], "application/json");
        for (const auto& [name, value] : c.fields) {
            EXPECT_EQ(parsed.response[name], value);
        }
        EXPECT_EQ(parsed.response.body(), c.body);
        // Checked twice: as the client concludes it from the head, and as the flag that comes with
        // the encoded answer.
        EXPECT_EQ(parsed.response.keep_alive(), c.keepAlive);
        EXPECT_EQ(answer.keepAlive, c.keepAlive);
    }
}

TEST(EncodedAnswerTest, AnswersKeptOpenFollowOneAnotherOnTheStream) {
    std::string stream =
        Bytes(EncodeAnswer(200, "application/json", {}, "[1,2]", true, false)) +
        Bytes(EncodeAnswer(200, "text/html; charset=utf-8", {}, "<p>2</p>", true, false));
    Parsed first = ParseOne(stream, false);
    // Starts right where the first answer ended, so a wrong length in the first would garble the
    // second.
    Parsed second = ParseOne(std::string_view(stream).substr(first.consumed), false);
    EXPECT_EQ(first.response.body(), "[1,2]");
    EXPECT_EQ(second.response.body(), "<p>2</p>");
    EXPECT_EQ(first.consumed + second.consumed, stream.size());
}

TEST(EncodedAnswerTest, TheAnswerToAHeadTellsTheLengthButSendsNoBody) {
    // The last argument says the request was a HEAD. The body given is still needed, for its
    // length.
    EncodedAnswer answer = EncodeAnswer(200, "application/json", {}, R"({"a":1})", true, true);
    EXPECT_TRUE(answer.body.empty());
    // A second answer directly behind shows that no byte of the body was sent, as a stray one
    // would be taken for the start of this answer.
    std::string stream =
        Bytes(answer) + Bytes(EncodeAnswer(200, "text/plain", {}, "next", true, false));
    Parsed head = ParseOne(stream, true);
    // The length of {"a":1}, as a GET would have told it.
    EXPECT_EQ(head.response[http::field::content_length], "7");
    Parsed next = ParseOne(std::string_view(stream).substr(head.consumed), false);
    EXPECT_EQ(next.response.body(), "next");
}

TEST(EncodedAnswerTest, AFileAnswerKeepsItsFieldsAndItsLength) {
    http::response<http::string_body> file{http::status::ok, 11, "body of the page"};
    file.set(http::field::content_type, "text/html");
    file.set(http::field::cache_control, "no-cache");
    file.keep_alive(false);
    // Sets Content-Length from the body, here 16 bytes, so it must come after the body is in
    // place.
    file.prepare_payload();
    EncodedAnswer answer = EncodeAnswer(file, false);
    Parsed parsed = ParseOne(Bytes(answer), false);
    EXPECT_EQ(parsed.response[http::field::cache_control], "no-cache");
    EXPECT_EQ(parsed.response.body(), "body of the page");
    EXPECT_FALSE(parsed.response.keep_alive());
    EXPECT_FALSE(answer.keepAlive);
}

}  // namespace
}  // namespace frogjump::server
