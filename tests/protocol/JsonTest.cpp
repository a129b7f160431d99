/*
 * Checks the JSON helpers: integers that stay exact, text that must be refused, the limit on
 * nesting, and the exact text of results, errors and events. ParseJson() gives a value that tests
 * false on refused text and is dereferenced otherwise.
 */
#include <gtest/gtest.h>

#include <limits>

#include "protocol/Json.h"
#include "protocol/WatchEvent.h"

namespace frogjump::protocol {
namespace {

TEST(JsonTest, IntegersAreExactAcrossSigned64Bits) {
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    // These limits lie far beyond 2^53, up to which a double holds every integer, so a detour
    // through double would change the last digits.
    EXPECT_EQ(AsInt64(*ParseJson("9223372036854775807")), MAX);
    EXPECT_EQ(AsInt64(*ParseJson("-9223372036854775808")), MIN);
    EXPECT_EQ(DumpJson(Json(MAX)), "9223372036854775807");
    EXPECT_EQ(AsInt64(*ParseJson("0")), 0);
}

TEST(JsonTest, OtherKindsAreNotIntegers) {
    // The first number is one above the signed maximum; "1.0" and "1e3" are whole in value but
    // written as floating point. All of these parse, so it is AsInt64() that turns them down.
    for (const char* text : {"9223372036854775808", "1.0", "1e3", "\"5\"", "true", "null", "{}"}) {
        EXPECT_FALSE(AsInt64(*ParseJson(text))) << text;
    }
}

TEST(JsonTest, InvalidTextIsRejected) {
    for (const char* text : {"", "{", "{\"a\":}", "\"\xff\""}) {
        EXPECT_FALSE(ParseJson(text)) << text;
    }
}

TEST(JsonTest, NestingPastTheDepthLimitIsRefused) {
    auto nested = [](int depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    // Exactly the limit is still accepted and one level more is refused. The far deeper texts must
    // be refused too, without using up the stack.
    EXPECT_TRUE(ParseJson(nested(MAX_JSON_DEPTH, '[', ']')));
    EXPECT_FALSE(ParseJson(nested(MAX_JSON_DEPTH + 1, '[', ']')));
    EXPECT_FALSE(ParseJson(nested(100000, '[', ']')));
    EXPECT_FALSE(ParseJson(nested(30000, '{', '}')));
    // Brackets inside strings do not count, escaped quotes do not end a string.
    std::string text = "[\"" + std::string(200, '[') + "\\\"{\"]";
    // The real depth is 1: the 200 brackets, the escaped quote and the brace all belong to one
    // string inside the array.
    EXPECT_FALSE(NestsDeeperThan(text, 1));
    EXPECT_TRUE(ParseJson(text));
}

TEST(JsonTest, WritingTextThatIsNotUtf8ReplacesTheBadBytes) {
    EXPECT_EQ(DumpJson(Json("a\xff")), "\"a\xef\xbf\xbd\"");
    // Byte C3 announces a second byte, but 28 is a plain "(" and cannot follow it. So only C3
    // becomes the replacement character EF BF BD, and the "(" stays.
    EXPECT_EQ(DumpJson(ErrorBody(Status::NotFound, "no \xc3\x28")),
              "{\"error\":{\"message\":\"no \xef\xbf\xbd(\",\"status\":\"NOT_FOUND\"}}");
}

TEST(JsonTest, ResultTextIsTheResultObjectAsDumpJsonWritesIt) {
    struct Case {
        const char* value;
        const char* text;
    };
    // The third value is 2^64 - 1, beyond the signed range, and must still keep its digits. The
    // last one shows that keys come out sorted and that an escaped character is written as raw
    // UTF-8.
    const Case cases[] = {
        {"-9223372036854775808", R"({"result":-9223372036854775808})"},
        {"42", R"({"result":42})"},
        {"18446744073709551615", R"({"result":18446744073709551615})"},
        {"1.5", R"({"result":1.5})"},
        {"null", R"({"result":null})"},
        {R"({"b":[1,{"c":true}],"a":"\u00e9"})",
         "{\"result\":{\"a\":\"\xc3\xa9\",\"b\":[1,{\"c\":true}]}}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultText(*ParseJson(c.value)), c.text) << c.value;
    }
    EXPECT_EQ(ResultText(Json("a\xff")), "{\"result\":\"a\xef\xbf\xbd\"}");
}

TEST(JsonTest, ErrorBodyAndPutEventHaveTheirWireShape) {
    EXPECT_EQ(ErrorBody(Status::PermissionDenied, "no"),
              (Json{{"error", {{"status", "PERMISSION_DENIED"}, {"message", "no"}}}}));
    // Events are compared as text, because the line breaks count: the empty line at the end closes
    // the event.
    EXPECT_EQ(PutEvent(Json(42)), "event: put\ndata: {\"data\":42,\"path\":\"/\"}\n\n");
    EXPECT_EQ(CancelEvent(Status::ResourceExhausted, "big"),
              "event: cancel\ndata: {\"error\":{\"message\":\"big\",\"status\":"
              "\"RESOURCE_EXHAUSTED\"}}\n\n");
}

}  // namespace
}  // namespace frogjump::protocol
