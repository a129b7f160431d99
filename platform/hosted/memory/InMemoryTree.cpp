/*
 * Stores a JSON-like tree of immutable values and answers plain and ranked reads from it. Get
 * walks down one segment at a time, and a missing step gives null rather than an error. Set
 * rebuilds the maps from the changed entry up to the root. Read returns the node itself or passes
 * a ranking to Ranked, which checks it before it sorts and cuts the children.
 */
#include "platform/hosted/memory/InMemoryTree.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/hosted/BackendError.h"
#include "protocol/Paths.h"

namespace frogjump::platform {
namespace {

using protocol::Status;

// One lasting null, so that ChildOf and Get can return a reference even when nothing is found.
const Value NOTHING;

// Children sort by the kind of their ordering value first, then by the value.
bool OrdersBefore(const Value& a, const Value& b) {
    // Integer and Number are different kinds, so 5 and 2.5 are placed by the order of Kind, not by
    // size.
    if (a.GetKind() != b.GetKind()) {
        return a.GetKind() < b.GetKind();
    }
    switch (a.GetKind()) {
        case Value::Kind::Boolean:
            return a.AsBool() < b.AsBool();
        case Value::Kind::Integer:
            return a.AsInt64() < b.AsInt64();
        case Value::Kind::Number:
            return a.AsDouble() < b.AsDouble();
        case Value::Kind::String:
            return a.AsString() < b.AsString();
        // Nulls and maps count as equal among themselves, which leaves their order to the stable
        // sort in Ranked.
        default:
            return false;
    }
}

const Value& ChildOf(const Value& value, const std::string& key) {
    if (value.GetKind() != Value::Kind::Map) {
        return NOTHING;
    }
    auto found = value.AsMap().find(key);
    return found == value.AsMap().end() ? NOTHING : found->second;
}

// Ranked dereferences orderBy and limit and takes the last path segment without testing them, so
// it must call this first. A ranking passes only with both set, a limit in range and one of the
// permitted paths and fields.
void CheckRanking(const QueryDefinition& query) {
    if (!query.orderBy || !query.limit) {
        throw BackendError(Status::InvalidArgument,
                           "orderBy needs limitToFirst or limitToLast, and a limit needs orderBy");
    }
    if (*query.limit < 1 || *query.limit > protocol::MAX_QUERY_LIMIT) {
        throw BackendError(Status::InvalidArgument,
                           fmt::format("{} must be a whole number from 1 to {}, not \"{}\"",
                                       query.fromEnd ? "limitToLast" : "limitToFirst",
                                       protocol::MAX_QUERY_LIMIT, *query.limit));
    }
    const std::string& child = *query.orderBy;
    bool users = query.segments == std::vector<std::string>{"users"} &&
                 (child == "balance" || child == "contribution");
    bool contributions =
        query.segments == std::vector<std::string>{"contributions"} && child == "contribution";
    if (!users && !contributions) {
        throw BackendError(
            Status::InvalidArgument,
            fmt::format("orderBy \"{}\" is not available here: /users orders by balance or "
                        "contribution, /contributions by contribution",
                        child));
    }
}

}  // namespace

// An empty path gives the root. The reference points into the tree, so copy the value if it is
// needed after a Set.
const Value& InMemoryTree::Get(const std::vector<std::string>& segments) const {
    const Value* node = &_root;
    for (const std::string& segment : segments) {
        node = &ChildOf(*node, segment);
    }
    return *node;
}

void InMemoryTree::Set(const std::vector<std::string>& segments, Value value) {
    if (segments.empty()) {
        _root = std::move(value);
        return;
    }
    // Rebuilds the maps along the path: values are immutable, so the path is copied.
    std::vector<Value::Map> maps;
    const Value* node = &_root;
    for (const std::string& segment : segments) {
        // A missing or plain value on the way counts as an empty map, so storing below a plain
        // value replaces it with a map.
        maps.push_back(node->GetKind() == Value::Kind::Map ? node->AsMap() : Value::Map{});
        node = &ChildOf(*node, segment);
    }
    Value child = std::move(value);
    // Works from the deepest map to the root; the decrement inside the test lets the unsigned
    // depth reach 0 without wrapping. For users/ann/balance it puts the value in ann's map, that
    // map in users, and users in the root.
    for (std::size_t depth = segments.size(); depth-- > 0;) {
        Value::Map& map = maps[depth];
        if (child.IsNull()) {
            map.erase(segments[depth]);
        } else {
            map[segments[depth]] = std::move(child);
        }
        // A map left empty turns into null, which makes the next round erase it from its parent.
        // Removing news/a from {"news": {"a": 1}} therefore removes "news" too and leaves a null
        // root.
        child = map.empty() ? Value() : Value(std::move(map));
    }
    _root = std::move(child);
}

std::string InMemoryTree::NewKey(const std::string& collection) {
    std::string key;
    // The counter is shared by all collections, so keys in one may have gaps. The loop skips keys
    // already stored there by other means.
    do {
        key = fmt::format("{:016d}", ++_lastKey);
    } while (!Get({collection, key}).IsNull());
    return key;
}

DataSnapshot InMemoryTree::Read(const QueryDefinition& query) const {
    if (query.IsRanked()) {
        return Ranked(query);
    }
    std::string key = query.segments.empty() ? "" : query.segments.back();
    return DataSnapshot(std::move(key), Get(query.segments));
}

DataSnapshot InMemoryTree::Ranked(const QueryDefinition& query) const {
    CheckRanking(query);
    const Value& node = Get(query.segments);
    // Holds pointers, not copies, so only the children that make the cut are copied into
    // snapshots.
    std::vector<std::pair<std::string, const Value*>> children;
    if (node.GetKind() == Value::Kind::Map) {
        for (const auto& [key, child] : node.AsMap()) {
            children.emplace_back(key, &child);
        }
    }
    const std::string& orderBy = *query.orderBy;
    std::stable_sort(children.begin(), children.end(), [&](const auto& a, const auto& b) {
        // A child without the ordering field compares as null. Ties keep the order in which the
        // map lists them.
        return OrdersBefore(ChildOf(*a.second, orderBy), ChildOf(*b.second, orderBy));
    });
    // Capped at the number of children, or the iterators below would leave the vector. With
    // balances 3, 9 and 5, and a limit of 2 from the end, the sorted list is 3, 5, 9 and the
    // result is 5, 9: still ascending, with the largest last.
    auto limit = std::min<std::size_t>(static_cast<std::size_t>(*query.limit), children.size());
    auto first =
        query.fromEnd ? children.end() - static_cast<std::ptrdiff_t>(limit) : children.begin();
    std::vector<DataSnapshot> ranked;
    for (auto child = first; child != first + static_cast<std::ptrdiff_t>(limit); ++child) {
        ranked.emplace_back(child->first, *child->second);
    }
    return DataSnapshot(query.segments.back(), std::move(ranked));
}

}  // namespace frogjump::platform
