#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace frogjump::server {

struct PlayerRecord {
    std::string uid;
    std::string displayName;
    std::string avatarUrl;
    std::int64_t balance = 0;
    std::int64_t contribution = 0;

    bool operator==(const PlayerRecord&) const = default;
};

struct ContributionRecord {
    std::string key;
    std::string uid;
    std::int64_t contribution = 0;
    std::int64_t at = 0;  // milliseconds since the epoch
};

struct MessageRecord {
    std::string key;
    std::string uid;
    std::string text;
    std::int64_t at = 0;  // milliseconds since the epoch
};

struct SessionRecord {
    std::string uid;
    std::int64_t expiresAt = 0;  // seconds since the epoch

    bool operator==(const SessionRecord&) const = default;
};

// A signed-in caller: their session, with the name and photo their account holds (kept there
// once, not with each session).
struct CallerRecord : SessionRecord {
    std::string displayName;
    std::string photoUrl;
};

// A player as an identity provider knows them: `subject` is unique at `issuer` only, so the
// player's uid is the account's own. `issuer` is empty for the accounts kept from before
// players were told apart by issuer (the first trusted issuer's).
struct AccountRecord {
    std::string issuer;
    std::string subject;
    std::string uid;
    std::string displayName;
    std::string photoUrl;

    bool operator==(const AccountRecord&) const = default;
};

// A caller's session as a call's writes hold it: shared by them, not copied into each.
using SharedSession = std::shared_ptr<const CallerRecord>;

// The stored answer of a function call made with an idempotency key.
struct StoredAnswer {
    std::string requestHash;  // of the function's name and data
    std::string answer;       // JSON
};

// What a player may still earn: `milliseconds` of seconds as of `at` (milliseconds since the
// epoch), before the refill since then.
struct AllowanceRecord {
    std::int64_t milliseconds = 0;
    std::int64_t at = 0;

    bool operator==(const AllowanceRecord&) const = default;
};

struct IdpAccount {
    std::string userId;
    std::string displayName;
    std::string photoUrl;
};

// Which rows of a table a ranked read returns: ascending by the column (ties by key), the first
// or the last `limit` of them.
struct Ordering {
    std::string column;
    int limit = 0;
    bool fromEnd = false;
};

// Top-level nodes of the tree, as bits of a change set.
using ChangeSet = unsigned;
inline constexpr ChangeSet VERSION_NODE = 1u << 0;
inline constexpr ChangeSet NEWS_NODE = 1u << 1;
inline constexpr ChangeSet TOTAL_SECONDS_NODE = 1u << 2;
inline constexpr ChangeSet USERS_NODE = 1u << 3;
inline constexpr ChangeSet CONTRIBUTIONS_NODE = 1u << 4;
inline constexpr ChangeSet MESSAGES_NODE = 1u << 5;
inline constexpr ChangeSet ALL_NODES = (1u << 6) - 1;

}  // namespace frogjump::server
