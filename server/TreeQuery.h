#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage/Records.h"

namespace frogjump::server {

// What a read of the tree asks for: a path, and optionally an ordered, limited list of its
// children.
struct TreeQuery {
    std::vector<std::string> segments;
    std::optional<Ordering> ordering;

    // The same text for the same query; watches of one query share their reads.
    std::string Canonical() const;
    // The top-level nodes whose changes can change the answer.
    ChangeSet Nodes() const;
};

// The part of a request target after the /v1/db prefix, or nullopt when the target is not a
// read of the tree.
std::optional<std::string_view> TreeTarget(std::string_view requestTarget);

// Parses the request target after the /v1/db prefix: "/users?orderBy=balance&limitToLast=50".
// Throws protocol::CallError (INVALID_ARGUMENT) for a malformed path or query.
TreeQuery ParseTreeQuery(std::string_view target);

}  // namespace frogjump::server
