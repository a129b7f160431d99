/*
 * Checks the value tree that database contents are held in, its conversion from and to JSON, the
 * snapshots that wrap it, and the parser for the event stream. The common rule is strictness: a
 * value is read as exactly its own kind, and JSON that the tree cannot hold raises
 * ValueConversionError instead of being rounded or cut. The parser test feeds one stream in two
 * pieces, cut at every possible place.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/hosted/DataSnapshot.h"
#include "platform/hosted/Value.h"
#include "platform/hosted/ValueJson.h"
#include "platform/hosted/http/EventStreamParser.h"

namespace frogjump::platform {
namespace {

using protocol::Json;

TEST(ValueTest, EachReaderAcceptsOnlyItsOwnKind) {
    // The two lists are paired by position: the value at index 2 is the integer, and so is the
    // reader at index 2. A new kind needs an entry at the same place in both.
    std::vector<Value> values = {Value(), true, std::int64_t{7}, 7.0, "7", Value::Map{{"a", 1}}};
    std::vector<std::function<void(const Value&)>> readers = {
        [](const Value&) {},  // nothing has no reader
        [](const Value& v) { v.AsBool(); },
        [](const Value& v) { v.AsInt64(); },
        [](const Value& v) { v.AsDouble(); },
        [](const Value& v) { v.AsString(); },
        [](const Value& v) { v.AsMap(); },
    };
    for (std::size_t value = 0; value < values.size(); ++value) {
        // Starts at 1 because reader 0 is a placeholder that accepts everything. Note that the
        // integer 7 read as a double must throw too: numbers are not converted.
        for (std::size_t reader = 1; reader < readers.size(); ++reader) {
            if (value == reader) {
                EXPECT_NO_THROW(readers[reader](values[value])) << value;
            } else {
                EXPECT_THROW(readers[reader](values[value]), ValueConversionError)
                    << values[value].TypeName() << " read by reader " << reader;
            }
        }
    }
}

TEST(ValueTest, ConversionErrorsNameBothKinds) {
    try {
        Value(1.5).AsInt64();
        FAIL();
    } catch (const ValueConversionError& error) {
        EXPECT_STREQ(error.what(), "expected integer, found floating-point number");
    }
    // A missing key raises the same error type as a wrong kind, so callers need one handler for
    // both.
    EXPECT_THROW(Value(Value::Map{}).At("balance"), ValueConversionError);
}

TEST(ValueTest, JsonKeepsIntegersAndNumbersApart) {
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. If integers
    // passed through a double, it would come back as 9007199254740992.
    Value value = FromJson(*protocol::ParseJson(
        R"({"i": 9007199254740993, "f": 1.0, "s": "5", "b": false, "n": null, "m": {}})"));
    EXPECT_EQ(value.At("i").AsInt64(), 9007199254740993);
    EXPECT_EQ(value.At("f").GetKind(), Value::Kind::Number);
    EXPECT_EQ(value.At("s").GetKind(), Value::Kind::String);
    EXPECT_EQ(value.At("b").GetKind(), Value::Kind::Boolean);
    EXPECT_TRUE(value.At("n").IsNull());
    EXPECT_EQ(value.At("m").GetKind(), Value::Kind::Map);
    // The round trip holds only if 1.0 is written so that it reads back as a number and not as the
    // integer 1, which the last check treats as different.
    EXPECT_EQ(FromJson(ToJson(value)), value);
    EXPECT_NE(Value(1), Value(1.0));
}

TEST(ValueTest, JsonOutsideTheTreeIsRefused) {
    // This is 2^64 - 1, valid JSON but beyond the largest signed 64-bit integer. Arrays have no
    // kind in the tree, so they are refused as well.
    EXPECT_THROW(FromJson(*protocol::ParseJson("18446744073709551615")), ValueConversionError);
    EXPECT_THROW(FromJson(*protocol::ParseJson("[1, 2]")), ValueConversionError);
}

TEST(ValueTest, MapsNestedPastTheDepthLimitAreRefused) {
    // Wraps the number 1 in one map per round, so nested(2) is {"a": {"a": 1}}. The loop avoids
    // recursion, which matters for the depth of 100000 below.
    auto nested = [](int depth) {
        protocol::Json json = 1;
        for (int i = 0; i < depth; ++i) {
            json = protocol::Json{{"a", std::move(json)}};
        }
        return json;
    };
    EXPECT_NO_THROW(FromJson(nested(protocol::MAX_JSON_DEPTH)));
    EXPECT_THROW(FromJson(nested(protocol::MAX_JSON_DEPTH + 1)), ValueConversionError);
    // The depth has to be checked on the way down. Converting first and measuring afterwards could
    // exhaust the stack on input like this.
    EXPECT_THROW(FromJson(nested(100000)), ValueConversionError);
}

TEST(DataSnapshotTest, RankedChildrenKeepTheirOrder) {
    // The children are given as b, a, against key order. Children keeps that ranking, while
    // GetValue returns a map, in which it is lost.
    DataSnapshot ranked("users", {DataSnapshot("b", 1), DataSnapshot("a", 2)});
    ASSERT_EQ(ranked.ChildrenCount(), 2u);
    EXPECT_EQ(ranked.Children()[0].Key(), "b");
    EXPECT_EQ(ranked.GetValue(), (Value::Map{{"a", 2}, {"b", 1}}));
    EXPECT_FALSE(DataSnapshot("users", std::vector<DataSnapshot>{}).Exists());
}

TEST(EventStreamParserTest, EventsSplitAnywhereComeOutWhole) {
    // Holds a comment block that yields no event, an event with LF line ends, and one with CRLF
    // whose two data lines are joined by a newline into "a\nb".
    std::string stream =
        ": keep-alive\n\nevent: put\ndata: {\"path\":\"/\",\"data\":1}\n\n"
        "event: put\r\ndata: a\r\ndata: b\r\n\r\n";
    // The cuts include both ends, where one piece is empty, and the place between \r and \n, where
    // a careless parser would see two line ends.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        EventStreamParser parser;
        auto events = parser.Feed(stream.substr(0, cut));
        auto rest = parser.Feed(stream.substr(cut));
        events.insert(events.end(), rest.begin(), rest.end());
        ASSERT_EQ(events.size(), 2u) << cut;
        EXPECT_EQ(events[0].name, "put");
        EXPECT_EQ(events[0].data, R"({"path":"/","data":1})");
        EXPECT_EQ(events[1].data, "a\nb");
    }
}

}  // namespace
}  // namespace frogjump::platform
