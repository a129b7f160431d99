/*
 * Checks how a request target becomes decoded path segments, an optional ordering and a set of
 * nodes, and which targets share a canonical form.
 */
#include <gtest/gtest.h>

#include "protocol/CallError.h"
#include "server/TreeQuery.h"

namespace frogjump::server {
namespace {

TEST(TreeQueryTest, PathsAreSplitAndPercentDecoded) {
    TreeQuery query = ParseTreeQuery("//users/a%2Fb/");
    // The path is split before it is decoded, so %2F becomes a slash inside one segment; the
    // doubled and trailing slashes add no empty segments.
    EXPECT_EQ(query.segments, (std::vector<std::string>{"users", "a/b"}));
    EXPECT_FALSE(query.ordering);
    EXPECT_EQ(query.Nodes(), USERS_NODE);
}

TEST(TreeQueryTest, OrderedQueryKeepsDirectionAndLimit) {
    TreeQuery query = ParseTreeQuery("/users?orderBy=contribution&limitToLast=50");
    ASSERT_TRUE(query.ordering);
    EXPECT_EQ(query.ordering->column, "contribution");
    EXPECT_EQ(query.ordering->limit, 50);
    EXPECT_TRUE(query.ordering->fromEnd);
    // These two differ only in the end the limit counts from, and the canonical form has to keep
    // that difference.
    EXPECT_NE(query.Canonical(),
              ParseTreeQuery("/users?orderBy=contribution&limitToFirst=50").Canonical());
    EXPECT_EQ(ParseTreeQuery("/").Canonical(), ParseTreeQuery("").Canonical());
    EXPECT_EQ(ParseTreeQuery("/").Nodes(), ALL_NODES);
}

}  // namespace
}  // namespace frogjump::server
