/*
 * Turns a TreeQuery into JSON from the records a TreeReader gives. ReadTree wraps the reader in a
 * CountingReader and takes one of three ways: an ordered query becomes a ranked list, an empty
 * path the whole tree, and another path a top-level node or its child, with deeper segments
 * followed inside that JSON. What is not there is null, and so is an empty collection, while an
 * empty ranked list stays an empty array.
 */
#include "server/TreeReads.h"

#include <fmt/format.h>

#include "protocol/CallError.h"
#include "protocol/Paths.h"

namespace frogjump::server {
namespace {

using protocol::Json;

Json ContributionJson(const ContributionRecord& record) {
    return {{"uid", record.uid}, {"contribution", record.contribution}, {"at", record.at}};
}

Json MessageJson(const MessageRecord& record) {
    return {{"uid", record.uid}, {"text", record.text}, {"at", record.at}};
}

// A whole collection is read only up to a size; a larger one is read ranked and limited, so
// that no public read can make the server load every player.
constexpr int WHOLE_READ_LIMIT = protocol::MAX_WHOLE_CHILDREN + 1;

// Asks for one row more than a whole read may return, so that a collection that is too large can
// be told from one that is exactly full.
Ordering ByKey(const char* keyColumn) {
    return {keyColumn, WHOLE_READ_LIMIT, false};
}

// Reaching the limit means that the extra row came back. Were the maximum 100, the limit would be
// 101: 100 children pass and 101 throw.
void CheckWholeRead(std::size_t children) {
    if (children >= static_cast<std::size_t>(WHOLE_READ_LIMIT)) {
        throw protocol::CallError(
            protocol::Status::ResourceExhausted,
            fmt::format("more than {} children: read them with orderBy and a limit",
                        protocol::MAX_WHOLE_CHILDREN));
    }
}

// The reader, counting the rows that come back from reads of many: what a read costs its client.
struct CountingReader {
    TreeReader& tree;
    // The caller's own counter, so the count outlives an exception thrown after the rows were
    // read.
    std::size_t& rows;

    // Adds the rows before handing them on, hence ahead of any CheckWholeRead. Lookups of a single
    // record go straight to `tree` and add nothing.
    template <typename Records>
    Records Counted(Records records) {
        rows += records.size();
        return records;
    }
    std::vector<PlayerRecord> Players(const Ordering& ordering) {
        return Counted(tree.Players(ordering));
    }
    std::vector<ContributionRecord> Contributions(const Ordering& ordering) {
        return Counted(tree.Contributions(ordering));
    }
    std::vector<MessageRecord> Messages(int limit) { return Counted(tree.Messages(limit)); }
};

template <typename Record, typename ToJson>
Json ChildrenObject(const std::vector<Record>& records, ToJson toJson) {
    CheckWholeRead(records.size());
    Json children = Json::object();
    for (const Record& record : records) {
        children[record.key] = toJson(record);
    }
    // Null rather than {}, so that Root can leave the node out.
    return children.empty() ? Json() : children;
}

template <typename Record, typename ToJson>
Json OptionalJson(const std::optional<Record>& record, ToJson toJson) {
    return record ? toJson(*record) : Json();
}

// Needs an ordering and at least one segment. A first segment other than "users" is read as
// contributions, so other nodes must not get this far with an ordering. The answer is an array
// because the members of a JSON object carry no order.
Json RankedList(CountingReader& reader, const TreeQuery& query) {
    Json list = Json::array();
    if (query.segments[0] == "users") {
        for (const PlayerRecord& player : reader.Players(*query.ordering)) {
            list.push_back({{"key", player.uid}, {"value", PlayerJson(player)}});
        }
    } else {
        for (const ContributionRecord& record : reader.Contributions(*query.ordering)) {
            list.push_back({{"key", record.key}, {"value", ContributionJson(record)}});
        }
    }
    return list;
}

// Does the work of ChildrenObject for players, whose key is their uid.
Json AllPlayers(CountingReader& reader) {
    std::vector<PlayerRecord> players = reader.Players(ByKey("uid"));
    CheckWholeRead(players.size());
    Json children = Json::object();
    for (const PlayerRecord& player : players) {
        children[player.uid] = PlayerJson(player);
    }
    return children.empty() ? Json() : children;
}

// The value of a top-level node, or of one child of it when `child` is given.
Json NodeValue(CountingReader& reader, const std::string& node, const std::string* child) {
    if (node == "version" || node == "news" || node == "totalSeconds") {
        Json value = reader.tree.Meta(node).value_or(Json());
        if (child == nullptr) {
            return value;
        }
        // A child asked of a plain value, such as a number, is null and not an error.
        return value.is_object() && value.contains(*child) ? value[*child] : Json();
    }
    if (node == "users") {
        return child ? OptionalJson(reader.tree.Player(*child), PlayerJson) : AllPlayers(reader);
    }
    if (node == "contributions") {
        return child ? OptionalJson(reader.tree.Contribution(*child), ContributionJson)
                     : ChildrenObject(reader.Contributions(ByKey("id")), ContributionJson);
    }
    if (node == "messages") {
        return child ? OptionalJson(reader.tree.Message(*child), MessageJson)
                     : ChildrenObject(reader.Messages(WHOLE_READ_LIMIT), MessageJson);
    }
    // An unknown node reads the same as an empty one.
    return Json();
}

// Reads the nodes one after another, so a single collection over the limit makes the whole read
// throw.
Json Root(CountingReader& reader) {
    Json root = Json::object();
    for (const char* node :
         {"version", "news", "totalSeconds", "users", "contributions", "messages"}) {
        Json value = NodeValue(reader, node, nullptr);
        if (!value.is_null()) {
            root[node] = std::move(value);
        }
    }
    return root.empty() ? Json() : root;
}

}  // namespace

Json PlayerJson(const PlayerRecord& player) {
    return {{"displayName", player.displayName},
            {"avatarUrl", player.avatarUrl},
            {"balance", player.balance},
            {"contribution", player.contribution}};
}

Json ReadTree(TreeReader& reader, const TreeQuery& query) {
    std::size_t rows = 0;
    return ReadTree(reader, query, rows);
}

Json ReadTree(TreeReader& treeReader, const TreeQuery& query, std::size_t& rows) {
    CountingReader reader{treeReader, rows};
    if (query.ordering) {
        return RankedList(reader, query);
    }
    const auto& segments = query.segments;
    if (segments.empty()) {
        return Root(reader);
    }
    // NodeValue uses up the first two segments, so the walk starts at depth 2. For
    // /users/abc/balance it returns the player abc as JSON, and the loop then picks "balance" from
    // it. The walk ends early once the value is null.
    Json value = NodeValue(reader, segments[0], segments.size() > 1 ? &segments[1] : nullptr);
    for (std::size_t depth = 2; depth < segments.size() && !value.is_null(); ++depth) {
        value =
            value.is_object() && value.contains(segments[depth]) ? value[segments[depth]] : Json();
    }
    return value;
}

}  // namespace frogjump::server
