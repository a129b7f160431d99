/*
 * Converts between path text and segments. Empty segments vanish, so "a//b/" comes back as "/a/b".
 */
#include "platform/hosted/QueryDefinition.h"

namespace frogjump::platform {

std::string QueryDefinition::Path() const {
    std::string path;
    for (const std::string& segment : segments) {
        path += '/';
        path += segment;
    }
    return path.empty() ? "/" : path;
}

std::vector<std::string> PathSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            segments.push_back(path.substr(start, end - start));
        }
        // Without a further slash, `end` is the size, so `start` passes it and the loop ends.
        start = end + 1;
    }
    return segments;
}

}  // namespace frogjump::platform
