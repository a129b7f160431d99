#include "platform/hosted/Query.h"

namespace frogjump::platform {

Query::Query(App app, QuerySpec spec) : ValueChanged(app, spec), _app(app), _spec(std::move(spec)) {}

Query Query::OrderByChild(std::string child) const {
    QuerySpec spec = _spec;
    spec.orderBy = std::move(child);
    return Query(_app, std::move(spec));
}

Query Query::LimitToLast(int limit) const {
    QuerySpec spec = _spec;
    spec.limit = limit;
    spec.fromEnd = true;
    return Query(_app, std::move(spec));
}

Query Query::LimitToFirst(int limit) const {
    QuerySpec spec = _spec;
    spec.limit = limit;
    spec.fromEnd = false;
    return Query(_app, std::move(spec));
}

DatabaseReference DatabaseReference::Child(const std::string& path) const {
    QuerySpec spec{_spec.segments, std::nullopt, std::nullopt, false};
    for (std::string& segment : PathSegments(path)) {
        spec.segments.push_back(std::move(segment));
    }
    return DatabaseReference(_app, std::move(spec));
}

std::string DatabaseReference::Key() const {
    return _spec.segments.empty() ? std::string() : _spec.segments.back();
}

DatabaseReference Database::GetReference(const std::string& path) const {
    return DatabaseReference(_app, QuerySpec{PathSegments(path), std::nullopt, std::nullopt, false});
}

}  // namespace frogjump::platform
