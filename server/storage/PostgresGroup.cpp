#include "server/storage/PostgresGroup.h"

#include <fmt/format.h>

#include <algorithm>

#include "server/storage/SqlTree.h"

namespace frogjump::server {
namespace {

// Two-key advisory locks: (space, key). The exclusive lock of the writes that leave their
// players' rows is the one-key lock 71511.
constexpr std::string_view SHARED_WRITE_LOCK = "SELECT pg_advisory_xact_lock_shared(71511)";
// Parts of the counter: connections whose backends' numbers fall on the same part wait for
// each other's commits, the others do not.
constexpr std::int64_t COUNTER_PART_COUNT = 1024;
constexpr std::string_view PLAYER_LOCKS =
    "SELECT pg_advisory_xact_lock(71512, key) FROM unnest($1::int4[]) AS key";

// An array parameter in PostgreSQL's text form: each element quoted, its quotes and
// backslashes escaped, so that no value can end an element or the array.
std::string TextArray(const std::vector<std::string>& values) {
    std::string array = "{";
    for (const std::string& value : values) {
        if (array.size() > 1) {
            array += ',';
        }
        array += '"';
        for (char c : value) {
            if (c == '"' || c == '\\') {
                array += '\\';
            }
            array += c;
        }
        array += '"';
    }
    return array + "}";
}

template <typename Number>
std::string NumberArray(const std::vector<Number>& values) {
    return fmt::format("{{{}}}", fmt::join(values, ","));
}

template <typename Set, typename Field>
std::vector<std::string> Column(const Set& keys, Field field) {
    std::vector<std::string> column;
    for (const auto& key : keys) {
        column.push_back(field(key));
    }
    return column;
}

// Sorted, so that every group takes its locks in the same order.
std::vector<std::int32_t> LockKeys(const std::set<std::string>& players) {
    std::vector<std::int32_t> keys;
    for (const std::string& uid : players) {
        keys.push_back(PlayerLockKey(uid));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::optional<protocol::Json> JsonOf(const std::string& name, const std::string& text) {
    auto value = protocol::ParseJson(text);
    if (!value) {
        throw StorageError(fmt::format("stored value of {} is not JSON", name));
    }
    return value;
}

// A stored allowance is updated: an UPDATE finds the row without the probe for a conflict and
// the row lock an upsert writes first. A new one is inserted, and overwritten if another
// connection inserted it meanwhile, as a single call would.
void SendAllowances(PostgresConnection& sql,
                    const std::vector<GroupCache::AllowanceChange>& allowances) {
    for (bool stored : {true, false}) {
        std::vector<std::string> uids;
        std::vector<std::int64_t> milliseconds;
        std::vector<std::int64_t> at;
        for (const GroupCache::AllowanceChange& change : allowances) {
            if (change.stored == stored) {
                uids.push_back(change.uid);
                milliseconds.push_back(change.now.milliseconds);
                at.push_back(change.now.at);
            }
        }
        if (uids.empty()) {
            continue;
        }
        sql.Send(stored ? "UPDATE allowances SET milliseconds = changed.milliseconds, "
                          "at = changed.at FROM unnest($1::text[], $2::int8[], $3::int8[]) "
                          "AS changed (uid, milliseconds, at) WHERE allowances.uid = changed.uid"
                        : "INSERT INTO allowances (uid, milliseconds, at) "
                          "SELECT * FROM unnest($1::text[], $2::int8[], $3::int8[]) "
                          "ON CONFLICT (uid) DO UPDATE SET milliseconds = excluded.milliseconds, "
                          "at = excluded.at",
                 {TextArray(uids), NumberArray(milliseconds), NumberArray(at)});
    }
}

}  // namespace

std::int32_t PlayerLockKey(const std::string& uid) {
    // FNV-1a: fixed, unlike std::hash, so that every process locks a player under one key.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : uid) {
        hash = (hash ^ c) * 16777619u;
    }
    return static_cast<std::int32_t>(hash);
}

std::optional<GroupRows> OpenGroup(PostgresConnection& sql, const KeyRecorder& keys,
                                   const std::function<bool()>& meanwhile) {
    // The fetches' tables, in the order of `fetched` below.
    enum Table : std::size_t {
        META,
        COUNTER_PARTS,
        PLAYERS,
        ALLOWANCES,
        ANSWERS,
        SESSIONS,
        TABLES
    };
    std::array<int, TABLES> position;  // of each fetch among the results; -1 when not fetched
    position.fill(-1);
    int sent = 0;
    auto send = [&](std::string_view query, const std::vector<SqlParam>& params) {
        sql.Send(query, params);
        return sent++;
    };
    // A table no write asks about is not fetched.
    auto fetch = [&](Table table, std::string_view query, const std::vector<SqlParam>& params,
                     bool asked) {
        if (asked) {
            position[table] = send(query, params);
        }
    };
    auto uids = [](const std::set<std::string>& set) {
        return TextArray(Column(set, [](const std::string& uid) { return uid; }));
    };
    sql.Begin();
    send(SHARED_WRITE_LOCK, {});
    // What only the writes that hold the write lock for themselves change is fetched before the
    // players' locks: while those wait for the commit of the group before, the database fetches
    // these already.
    fetch(META, "SELECT name, value FROM meta", {}, true);
    fetch(COUNTER_PARTS, SqlTree::COUNTER_PARTS, {}, true);
    // One index lookup per key asked for: a join or `= ANY` lets the planner scan a small
    // table whole, which costs far more than its statistics say once updates have bloated it
    // (LIMIT 1 keeps the lookup from being flattened into such a join).
    fetch(SESSIONS,
          "SELECT found.* FROM unnest($1::text[]) AS asked (token_hash), LATERAL (SELECT "
          "token_hash, uid, expires_at FROM sessions WHERE sessions.token_hash = "
          "asked.token_hash LIMIT 1) AS found",
          {uids(keys.Sessions())}, !keys.Sessions().empty());
    std::vector<std::int32_t> locks = LockKeys(keys.Locked());
    if (!locks.empty()) {
        send(PLAYER_LOCKS, {NumberArray(locks)});
    }
    // The players' rows after their locks: they show what the group before committed.
    fetch(PLAYERS,
          "SELECT found.* FROM unnest($1::text[]) AS asked (uid), LATERAL (SELECT uid, "
          "display_name, avatar_url, balance, contribution FROM players WHERE players.uid = "
          "asked.uid LIMIT 1) AS found",
          {uids(keys.Players())}, !keys.Players().empty());
    fetch(ALLOWANCES,
          "SELECT found.* FROM unnest($1::text[]) AS asked (uid), LATERAL (SELECT uid, "
          "milliseconds, at FROM allowances WHERE allowances.uid = asked.uid LIMIT 1) AS found",
          {uids(keys.Allowances())}, !keys.Allowances().empty());
    fetch(ANSWERS,
          "SELECT found.* FROM unnest($1::text[], $2::text[]) AS asked (uid, idempotency_key), "
          "LATERAL (SELECT uid, idempotency_key, request_hash, answer, at FROM answers WHERE "
          "answers.uid = asked.uid AND answers.idempotency_key = asked.idempotency_key LIMIT 1) "
          "AS found",
          {TextArray(Column(keys.Answers(), [](const auto& key) { return key.first; })),
           TextArray(Column(keys.Answers(), [](const auto& key) { return key.second; }))},
          !keys.Answers().empty());
    sql.Sync();
    if (meanwhile && !meanwhile()) {
        return std::nullopt;
    }
    std::vector<std::vector<SqlRow>> results = sql.Results();
    const std::vector<SqlRow> none;
    auto fetched = [&](Table table) -> const std::vector<SqlRow>& {
        return position[table] < 0 ? none : results.at(position[table]);
    };

    GroupRows rows;
    rows.locked = keys.Locked();
    for (const SqlRow& row : fetched(META)) {
        rows.meta.emplace(row.Text(0), JsonOf(row.Text(0), row.Text(1)));
    }
    std::optional<protocol::Json>& counter = rows.meta["totalSeconds"];
    counter = SqlTree::WithCounterParts(counter, fetched(COUNTER_PARTS).at(0).Int(0));
    for (const std::string& uid : keys.Players()) {
        rows.players.emplace(uid, std::nullopt);
    }
    for (const SqlRow& row : fetched(PLAYERS)) {
        rows.players[row.Text(0)] =
            PlayerRecord{row.Text(0), row.Text(1), row.Text(2), row.Int(3), row.Int(4)};
    }
    for (const std::string& uid : keys.Allowances()) {
        rows.allowances.emplace(uid, std::nullopt);
    }
    for (const SqlRow& row : fetched(ALLOWANCES)) {
        rows.allowances[row.Text(0)] = AllowanceRecord{row.Int(1), row.Int(2)};
    }
    for (const GroupRows::AnswerKey& key : keys.Answers()) {
        rows.answers.emplace(key, std::nullopt);
    }
    for (const SqlRow& row : fetched(ANSWERS)) {
        rows.answers[{row.Text(0), row.Text(1)}] =
            GroupRows::Answer{{row.Text(2), row.Text(3)}, row.Int(4)};
    }
    for (const std::string& hash : keys.Sessions()) {
        rows.sessions.emplace(hash, std::nullopt);
    }
    for (const SqlRow& row : fetched(SESSIONS)) {
        rows.sessions[row.Text(0)] = SessionRecord{row.Text(1), row.Int(2)};
    }
    return rows;
}

// One statement per table for the whole group, each row once: the last state the calls left.
void SendGroupChanges(PostgresConnection& sql, const GroupCache& group) {
    if (auto players = group.ChangedPlayers(); !players.empty()) {
        auto column = [&](auto field) {
            std::vector<decltype(field(players.front()))> values;
            for (const PlayerRecord& player : players) {
                values.push_back(field(player));
            }
            return values;
        };
        sql.Send(
            "INSERT INTO players (uid, display_name, avatar_url, balance, contribution) "
            "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::int8[], $5::int8[]) "
            "ON CONFLICT (uid) DO UPDATE SET display_name = excluded.display_name, "
            "avatar_url = excluded.avatar_url, balance = excluded.balance, "
            "contribution = excluded.contribution",
            {TextArray(column([](const PlayerRecord& p) { return p.uid; })),
             TextArray(column([](const PlayerRecord& p) { return p.displayName; })),
             TextArray(column([](const PlayerRecord& p) { return p.avatarUrl; })),
             NumberArray(column([](const PlayerRecord& p) { return p.balance; })),
             NumberArray(column([](const PlayerRecord& p) { return p.contribution; }))});
    }
    SendAllowances(sql, group.ChangedAllowances());
    if (const auto& contributions = group.NewContributions(); !contributions.empty()) {
        std::vector<std::string> uids;
        std::vector<std::int64_t> amounts;
        std::vector<std::int64_t> at;
        for (const auto& contribution : contributions) {
            uids.push_back(contribution.uid);
            amounts.push_back(contribution.contribution);
            at.push_back(contribution.at);
        }
        // In the calls' order, so that the new keys are too.
        sql.Send(
            "INSERT INTO contributions (uid, contribution, at) "
            "SELECT uid, contribution, at FROM unnest($1::text[], $2::int8[], $3::int8[]) "
            "WITH ORDINALITY AS added (uid, contribution, at, position) ORDER BY position",
            {TextArray(uids), NumberArray(amounts), NumberArray(at)});
    }
    if (auto cutoff = group.AnswersCutoff()) {
        sql.Send("DELETE FROM answers WHERE at < $1", {*cutoff});
    }
    if (auto answers = group.NewAnswers(); !answers.empty()) {
        std::vector<std::string> uids, keys, hashes, texts;
        std::vector<std::int64_t> at;
        for (const auto& [key, answer] : answers) {
            uids.push_back(key.first);
            keys.push_back(key.second);
            hashes.push_back(answer.answer.requestHash);
            texts.push_back(answer.answer.answer);
            at.push_back(answer.at);
        }
        sql.Send(
            "INSERT INTO answers (uid, idempotency_key, request_hash, answer, at) "
            "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::int8[])",
            {TextArray(uids), TextArray(keys), TextArray(hashes), TextArray(texts),
             NumberArray(at)});
    }
    // To this connection's own part of the counter, so that groups on other connections need
    // not wait for this one's commit.
    if (auto added = group.CounterChange()) {
        sql.Send(
            "INSERT INTO counter_parts (part, seconds) VALUES (pg_backend_pid() % $1, $2) "
            "ON CONFLICT (part) DO UPDATE SET seconds = counter_parts.seconds + excluded.seconds",
            {COUNTER_PART_COUNT, *added});
    }
}

}  // namespace frogjump::server
