#pragma once

#include <optional>
#include <string>
#include <vector>

namespace frogjump::platform {

// What a read or a watch asks for: a path of the tree and, for a ranked read, the child that
// orders the children and how many of the first (or last) of them to return.
struct QueryDefinition {
    std::vector<std::string> segments;
    std::optional<std::string> orderBy;
    std::optional<int> limit;
    bool fromEnd = false;

    // "/users/abc"; "/" for the root.
    std::string Path() const;
    bool IsRanked() const { return orderBy || limit; }
    bool operator==(const QueryDefinition&) const = default;
};

// The segments of a slash-separated path; empty segments are dropped ("/a//b/" is a, b).
std::vector<std::string> PathSegments(const std::string& path);

}  // namespace frogjump::platform
