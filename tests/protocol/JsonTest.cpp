#include <gtest/gtest.h>

#include <limits>

#include "protocol/Json.h"
#include "protocol/WatchEvent.h"

namespace frogjump::protocol {
namespace {

TEST(JsonTest, IntegersAreExactAcrossSigned64Bits) {
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(AsInt64(*ParseJson("9223372036854775807")), MAX);
    EXPECT_EQ(AsInt64(*ParseJson("-9223372036854775808")), MIN);
    EXPECT_EQ(DumpJson(Json(MAX)), "9223372036854775807");
    EXPECT_EQ(AsInt64(*ParseJson("0")), 0);
}

TEST(JsonTest, OtherKindsAreNotIntegers) {
    for (const char* text : {"9223372036854775808", "1.0", "1e3", "\"5\"", "true", "null", "{}"}) {
        EXPECT_FALSE(AsInt64(*ParseJson(text))) << text;
    }
}

TEST(JsonTest, InvalidTextIsRejected) {
    for (const char* text : {"", "{", "{\"a\":}", "\"\xff\""}) {
        EXPECT_FALSE(ParseJson(text)) << text;
    }
}

TEST(JsonTest, ErrorBodyAndPutEventHaveTheirWireShape) {
    EXPECT_EQ(ErrorBody(Status::PermissionDenied, "no"),
              (Json{{"error", {{"status", "PERMISSION_DENIED"}, {"message", "no"}}}}));
    EXPECT_EQ(PutEvent(Json(42)), "event: put\ndata: {\"data\":42,\"path\":\"/\"}\n\n");
}

}  // namespace
}  // namespace frogjump::protocol
