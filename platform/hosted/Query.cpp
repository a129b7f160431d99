/*
 * Derives queries and references by copying a definition, changing the copy and building a new
 * object from it, so the source object stays as it was. Limits and child names are stored
 * unchecked.
 */
#include "platform/hosted/Query.h"

namespace frogjump::platform {

// ValueChanged is declared before the fields and so is initialized first: it must copy
// `definition`, which is moved from only afterwards.
Query::Query(App app, QueryDefinition definition)
    : ValueChanged(app, definition), _app(app), _definition(std::move(definition)) {}

Query Query::OrderByChild(std::string child) const {
    QueryDefinition definition = _definition;
    definition.orderBy = std::move(child);
    return Query(_app, std::move(definition));
}

Query Query::LimitToLast(int limit) const {
    QueryDefinition definition = _definition;
    definition.limit = limit;
    definition.fromEnd = true;
    return Query(_app, std::move(definition));
}

Query Query::LimitToFirst(int limit) const {
    QueryDefinition definition = _definition;
    definition.limit = limit;
    definition.fromEnd = false;
    return Query(_app, std::move(definition));
}

DatabaseReference DatabaseReference::Child(const std::string& path) const {
    // Only the segments carry over, without ordering or limit: Child("b/c") of /a gives a, b, c.
    QueryDefinition definition{_definition.segments, std::nullopt, std::nullopt, false};
    for (std::string& segment : PathSegments(path)) {
        definition.segments.push_back(std::move(segment));
    }
    return DatabaseReference(_app, std::move(definition));
}

std::string DatabaseReference::Key() const {
    return _definition.segments.empty() ? std::string() : _definition.segments.back();
}

DatabaseReference Database::GetReference(const std::string& path) const {
    return DatabaseReference(
        _app, QueryDefinition{PathSegments(path), std::nullopt, std::nullopt, false});
}

}  // namespace frogjump::platform
