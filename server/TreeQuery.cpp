/*
 * Turns the target of a read into a TreeQuery, and gives that query its identity and its
 * dependencies. TreeTarget strips the prefix, then ParseTreeQuery splits the rest into decoded
 * path segments and an optional ordering; a malformed piece ends the parse with an InvalidArgument
 * CallError. From the parsed query, Canonical makes the text that equal queries share, and Nodes
 * the set of top-level nodes its answer depends on.
 */
#include "server/TreeQuery.h"

#include <fmt/format.h>

#include <charconv>

#include "protocol/CallError.h"
#include "protocol/Json.h"
#include "protocol/Paths.h"
#include "protocol/Utf8.h"

namespace frogjump::server {
namespace {

using protocol::Status;

[[noreturn]] void Refuse(const std::string& message) {
    throw protocol::CallError(Status::InvalidArgument, message);
}

// Turns "%2F" into "/" and leaves other characters alone; a "+" stays a plus and does not become a
// space.
std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        unsigned value = 0;
        // Near the end of the text this view is shorter than two characters, which the size check
        // below refuses. from_chars stops at the first character that is no hex digit, so "%4g"
        // parses as 4 but ends one character early and is refused too.
        auto digits = text.substr(i + 1, 2);
        auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.size() != 2 || error != std::errc() || end != digits.data() + 2) {
            Refuse(fmt::format("malformed percent-encoding in \"{}\"", text));
        }
        decoded += static_cast<char>(value);
        // Passes the two digits; the loop's own step passes the "%".
        i += 2;
    }
    // Keys and parameter values are JSON strings, so they must be text.
    if (!protocol::IsUtf8(decoded)) {
        Refuse("a path segment or parameter is not UTF-8 text once percent-decoded");
    }
    return decoded;
}

// Splits before it decodes, so an encoded slash stays inside its segment. Empty segments are
// dropped: "/users//abc/" gives "users" and "abc", the same as "/users/abc".
std::vector<std::string> SegmentsOf(std::string_view path) {
    std::vector<std::string> segments;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (!segment.empty()) {
            segments.push_back(PercentDecoded(segment));
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return segments;
}

// The number must take up the whole text: "5x" ends early, while an empty text or one too big for
// an int sets the error.
int LimitOf(std::string_view name, std::string_view text) {
    int limit = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    if (error != std::errc() || end != text.data() + text.size() || limit < 1 ||
        limit > protocol::MAX_QUERY_LIMIT) {
        Refuse(fmt::format("{} must be a whole number from 1 to {}, not \"{}\"", name,
                           protocol::MAX_QUERY_LIMIT, text));
    }
    return limit;
}

// Ranked reads are index scans, so only indexed children can order a list.
void CheckOrderable(const std::vector<std::string>& segments, const std::string& child) {
    // The path must be the collection itself; the root or a longer path such as /users/abc cannot
    // be ordered. RankedList in TreeReads.cpp depends on this: it uses the first segment unchecked
    // and takes whatever is not "users" for "contributions".
    bool users = segments.size() == 1 && segments[0] == "users" &&
                 (child == "balance" || child == "contribution");
    bool contributions =
        segments.size() == 1 && segments[0] == "contributions" && child == "contribution";
    if (!users && !contributions) {
        Refuse(fmt::format(
            "orderBy \"{}\" is not available here: /users orders by balance or contribution, "
            "/contributions by contribution",
            child));
    }
}

}  // namespace

// The result is a view into requestTarget, so it must not outlive that text.
std::optional<std::string_view> TreeTarget(std::string_view requestTarget) {
    if (!requestTarget.starts_with(protocol::DB_PREFIX)) {
        return std::nullopt;
    }
    std::string_view rest = requestTarget.substr(protocol::DB_PREFIX.size());
    if (!rest.empty() && rest[0] != '/' && rest[0] != '?') {
        return std::nullopt;  // "/v1/dbx" is another endpoint
    }
    return rest;
}

// "/users?orderBy=balance&limitToLast=50" gives the segments {"users"} and the ordering
// {"balance", 50, true}. Without a "?" the query is a plain read of the path.
TreeQuery ParseTreeQuery(std::string_view target) {
    auto question = target.find('?');
    TreeQuery query{SegmentsOf(target.substr(0, question)), std::nullopt};
    if (question == std::string_view::npos) {
        return query;
    }
    std::optional<std::string> orderBy;
    std::optional<std::pair<int, bool>> limit;  // count, from the end
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        auto equals = pair.find('=');
        // Names are compared as sent, and only values are percent-decoded. A name without "=" has
        // an empty value, which LimitOf refuses for a limit. An empty pair, as a doubled "&"
        // leaves, is passed over.
        std::string_view name = pair.substr(0, equals);
        std::string value =
            equals == std::string_view::npos ? "" : PercentDecoded(pair.substr(equals + 1));
        if (name == protocol::ORDER_BY) {
            orderBy = value;
        } else if (name == protocol::LIMIT_TO_FIRST || name == protocol::LIMIT_TO_LAST) {
            // Also refuses the same limit given twice, whereas a repeated orderBy replaces the one
            // before.
            if (limit) {
                Refuse("give only one of limitToFirst and limitToLast");
            }
            limit = {LimitOf(name, value), name == protocol::LIMIT_TO_LAST};
        } else if (!name.empty()) {
            Refuse(fmt::format("unknown query parameter \"{}\"", name));
        }
    }
    // With neither present this is a plain read; past this point, a missing one means that the
    // other was given alone.
    if (!orderBy && !limit) {
        return query;
    }
    if (!orderBy || !limit) {
        Refuse("orderBy needs limitToFirst or limitToLast, and a limit needs orderBy");
    }
    CheckOrderable(query.segments, *orderBy);
    query.ordering = Ordering{*orderBy, limit->first, limit->second};
    return query;
}

// Built from the parsed query, so spellings that parse alike, such as "/users" and "/users/",
// share one text. The 50 last by balance add "?balance&last50" to the path.
std::string TreeQuery::Canonical() const {
    // Segments as a JSON list, so that no segment (one holding "/" or "?", say) can pass for
    // another path or for an ordering.
    std::string text = protocol::DumpJson(protocol::Json(segments));
    if (ordering) {
        text += fmt::format("?{}&{}{}", ordering->column, ordering->fromEnd ? "last" : "first",
                            ordering->limit);
    }
    return text;
}

// The root depends on everything, and a deeper path on the whole top-level node above it. An
// unknown name gives the empty set: ReadTree answers null there whatever changes.
ChangeSet TreeQuery::Nodes() const {
    if (segments.empty()) {
        return ALL_NODES;
    }
    const std::string& top = segments[0];
    return top == "version"         ? VERSION_NODE
           : top == "news"          ? NEWS_NODE
           : top == "totalSeconds"  ? TOTAL_SECONDS_NODE
           : top == "users"         ? USERS_NODE
           : top == "contributions" ? CONTRIBUTIONS_NODE
           : top == "messages"      ? MESSAGES_NODE
                                    : 0;
}

}  // namespace frogjump::server
