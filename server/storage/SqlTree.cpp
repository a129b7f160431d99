/*
 * Turns record reads and writes into SQL statements on one connection and rows back into records.
 * Small row functions build the records by column index, so each SELECT list and its row function
 * have to agree on order. Named values are held in memory by PutMeta and reach the database when
 * SaveNamedValues runs, which therefore has to come before the commit. Changes to public nodes
 * gather as bits in `_changes`, and ReturnTo sets that state back after a partial rollback. The
 * player read last is remembered so that the next PutPlayer can update just the columns that
 * differ.
 */
#include "server/storage/SqlTree.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace frogjump::server {
namespace {

// Each statement says IF NOT EXISTS, so the schema can run again on a database that has its
// tables. It then leaves an existing table's columns as they are, so a changed column needs a
// migration of its own. {id} and {key} are filled in by Schema. The two ranking indexes on players
// end in uid to match the tie-break that OrderClause adds.
constexpr std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS meta (
    name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS counter_parts (
    part INTEGER PRIMARY KEY, seconds BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS players (
    uid {key} PRIMARY KEY, display_name TEXT NOT NULL, avatar_url TEXT NOT NULL,
    balance BIGINT NOT NULL, contribution BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS players_by_balance ON players (balance, uid);
CREATE INDEX IF NOT EXISTS players_by_contribution ON players (contribution, uid);
CREATE TABLE IF NOT EXISTS contributions (
    id {id}, uid TEXT NOT NULL, contribution BIGINT NOT NULL, at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS contributions_by_contribution ON contributions (contribution, id);
CREATE TABLE IF NOT EXISTS messages (
    id {id}, uid TEXT NOT NULL, text TEXT NOT NULL, at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, expires_at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_uid ON sessions (uid);
CREATE INDEX IF NOT EXISTS sessions_by_expiry ON sessions (expires_at);
CREATE TABLE IF NOT EXISTS answers (
    uid TEXT NOT NULL, idempotency_key TEXT NOT NULL, request_hash TEXT NOT NULL,
    answer TEXT NOT NULL, at BIGINT NOT NULL, PRIMARY KEY (uid, idempotency_key));
CREATE INDEX IF NOT EXISTS answers_by_age ON answers (at);
CREATE TABLE IF NOT EXISTS revocations (
    uid TEXT PRIMARY KEY, revoked_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS allowances (
    uid TEXT PRIMARY KEY, milliseconds BIGINT NOT NULL, at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
    issuer TEXT NOT NULL, subject TEXT NOT NULL, uid {key} NOT NULL UNIQUE,
    display_name TEXT NOT NULL, photo_url TEXT NOT NULL, PRIMARY KEY (issuer, subject));
CREATE TABLE IF NOT EXISTS bans (
    uid TEXT PRIMARY KEY, banned_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS idp_accounts (
    user_id TEXT PRIMARY KEY, display_name TEXT NOT NULL, photo_url TEXT NOT NULL,
    refresh_token_hash TEXT NOT NULL UNIQUE);
)";

// A database from before accounts: every uid it knows becomes the account of that subject at
// the first trusted issuer (issuer ''), named as its latest session was; the sessions then
// keep no names.
constexpr std::string_view ACCOUNTS_FROM_SESSIONS = R"(
INSERT INTO accounts (issuer, subject, uid, display_name, photo_url)
SELECT '', known.uid, known.uid,
    COALESCE((SELECT display_name FROM sessions WHERE sessions.uid = known.uid
              ORDER BY expires_at DESC LIMIT 1), ''),
    COALESCE((SELECT photo_url FROM sessions WHERE sessions.uid = known.uid
              ORDER BY expires_at DESC LIMIT 1), '')
FROM (SELECT uid FROM players UNION SELECT uid FROM sessions UNION SELECT uid FROM allowances
      UNION SELECT uid FROM revocations UNION SELECT uid FROM answers
      UNION SELECT uid FROM contributions UNION SELECT uid FROM messages
      UNION SELECT user_id FROM idp_accounts) AS known;
ALTER TABLE sessions DROP COLUMN display_name;
ALTER TABLE sessions DROP COLUMN photo_url;
)";

// PlayerOf reads these by position, so a column moved or added here has to move there too.
constexpr std::string_view PLAYER_COLUMNS = "uid, display_name, avatar_url, balance, contribution";

// The columns of a player's row that an update may change, in the order of their parameters.
constexpr std::array<std::string_view, 4> PLAYER_UPDATABLE = {"display_name", "avatar_url",
                                                              "balance", "contribution"};

// The UPDATE of the columns whose bits are set in `changed` (bit i: PLAYER_UPDATABLE[i]), the
// uid last; each built once rather than on every update.
const std::string& PlayerUpdate(unsigned changed) {
    // Built on the first call, once even with several threads, and constant afterwards. With four
    // updatable columns there are 16 entries, indexed by the bit set itself.
    static const auto statements = [] {
        std::array<std::string, 1U << PLAYER_UPDATABLE.size()> built;
        // Entry 0 stays an empty string, as an UPDATE needs at least one assignment; PutPlayerOver
        // returns before it would ask for that one.
        for (unsigned set = 1; set < built.size(); ++set) {
            std::vector<std::string> assignments;
            for (std::size_t column = 0; column < PLAYER_UPDATABLE.size(); ++column) {
                if (set & (1U << column)) {
                    // Parameters are numbered by their place among the chosen columns, not by
                    // column index. For `changed` = 12 (bits 2 and 3) this gives "balance = $1,
                    // contribution = $2", and the uid becomes $3.
                    assignments.push_back(
                        fmt::format("{} = ${}", PLAYER_UPDATABLE[column], assignments.size() + 1));
                }
            }
            built[set] = fmt::format("UPDATE players SET {} WHERE uid = ${}",
                                     fmt::join(assignments, ", "), assignments.size() + 1);
        }
        return built;
    }();
    return statements[changed];
}

// Child keys of numbered tables: zero-padded so that key order is insertion order.
std::string KeyOf(std::int64_t id) {
    // Id 42 becomes "0000000000000042". Text order equals number order for non-negative ids of up
    // to 16 digits.
    return fmt::format("{:016d}", id);
}

// Accepts exactly the keys KeyOf makes, so that a row answers to one key. "42" parses as a number,
// but KeyOf(42) is the padded form, so it is refused, as are an empty key, trailing characters and
// a number that overflows.
std::optional<std::int64_t> IdOf(const std::string& key) {
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (error != std::errc() || end != key.data() + key.size() || key != KeyOf(id)) {
        return std::nullopt;
    }
    return id;
}

// Each row is read once, so the records take its texts rather than copy them.
PlayerRecord PlayerOf(SqlRow& row) {
    return {row.TakeText(0), row.TakeText(1), row.TakeText(2), row.Int(3), row.Int(4)};
}

// Expects id, uid, contribution, at, in that order; the id leaves here as a padded key.
ContributionRecord ContributionOf(SqlRow& row) {
    return {KeyOf(row.Int(0)), row.TakeText(1), row.Int(2), row.Int(3)};
}

MessageRecord MessageOf(SqlRow& row) {
    return {KeyOf(row.Int(0)), row.TakeText(1), row.TakeText(2), row.Int(3)};
}

// ORDER BY for a ranked read. The column comes from the caller's allow-list, never from a
// request. The last N are read in descending order and turned round afterwards, so that
// both directions are one index scan.
std::string OrderClause(const Ordering& ordering, std::string_view keyColumn) {
    // Both columns take the same direction, so that an index on the pair can be scanned either
    // way. The key column settles ties, which makes it definite which of several equal rows fall
    // within the limit.
    std::string_view direction = ordering.fromEnd ? "DESC" : "ASC";
    return fmt::format(" ORDER BY {0} {2}, {1} {2} LIMIT {3}", ordering.column, keyColumn,
                       direction, ordering.limit);
}

// The rows as records, in ascending order.
template <typename Make>
auto RecordsOf(std::vector<SqlRow> rows, const Ordering& ordering, Make make) {
    // The call inside decltype is never run; it just names the record type, so an empty result is
    // fine here.
    std::vector<decltype(make(rows.front()))> records;
    records.reserve(rows.size());
    for (SqlRow& row : rows) {
        records.push_back(make(row));
    }
    // With balances 10, 20 and 30 and the last two wanted, the query yields 30, 20 and the caller
    // gets 20, 30.
    if (ordering.fromEnd) {
        std::reverse(records.begin(), records.end());
    }
    return records;
}

// The one row of a lookup by key as a record, if there is one.
template <typename Make>
auto FirstOf(std::vector<SqlRow> rows, Make make) -> std::optional<decltype(make(rows.front()))> {
    // No row is an ordinary answer, not an error. Further rows would be ignored, so the lookup has
    // to be by something unique.
    if (rows.empty()) {
        return std::nullopt;
    }
    return make(rows.front());
}

// CallerOf uses this too, so the query in Caller has to begin with the same two columns, uid and
// expires_at.
SessionRecord SessionOf(SqlRow& row) {
    return {row.TakeText(0), row.Int(1)};
}

CallerRecord CallerOf(SqlRow& row) {
    return {SessionOf(row), row.TakeText(2), row.TakeText(3)};
}

// The order is issuer, subject, uid, display name, photo; since these are all texts, a swapped
// column would go unnoticed by the compiler.
AccountRecord AccountOf(SqlRow& row) {
    return {row.TakeText(0), row.TakeText(1), row.TakeText(2), row.TakeText(3), row.TakeText(4)};
}

IdpAccount IdpAccountOf(SqlRow& row) {
    return {row.TakeText(0), row.TakeText(1), row.TakeText(2)};
}

}  // namespace

// Adds the sum of the counter parts to the stored base. A stored 100 with parts of 5 gives 105,
// and a missing value with parts of 5 gives 5.
std::optional<protocol::Json> SqlTree::WithCounterParts(std::optional<protocol::Json> stored,
                                                        std::int64_t parts) {
    // Without parts a missing value stays missing instead of turning into 0.
    if (parts == 0) {
        return stored;
    }
    auto base = stored ? protocol::AsInt64(*stored) : std::optional<std::int64_t>(0);
    if (!base) {
        return stored;  // parts are only added to an integer; one that is not is refused
    }
    return *base + parts;
}

// The script drops the two session columns it reads, so it can run just once on a database, and
// has to run while they still exist.
std::string_view SqlTree::AccountsFromSessions() {
    return ACCOUNTS_FROM_SESSIONS;
}

// The placeholders are replaced as plain text, giving each SQL dialect its own column types for
// numbered ids and for uid keys.
std::string SqlTree::Schema(std::string_view idColumn, std::string_view keyColumn) {
    std::string schema(SCHEMA);
    for (auto [placeholder, text] : {std::pair{std::string_view("{id}"), idColumn},
                                     std::pair{std::string_view("{key}"), keyColumn}}) {
        // The search starts from the beginning after each replacement, so the text put in must not
        // contain its own placeholder, or the loop would not end.
        for (auto at = schema.find(placeholder); at != std::string::npos;
             at = schema.find(placeholder)) {
            schema.replace(at, placeholder.size(), text);
        }
    }
    return schema;
}

// Brings the tree's memory back to the mark; undoing the statements in the database is the
// caller's part. Values put since the mark are forgotten here and so are not saved later.
void SqlTree::ReturnTo(Mark mark) {
    _changes = mark.changes;
    _meta = std::move(mark.meta);
    // The remembered row may hold values that were rolled back. Comparing against them could skip
    // a column that needs writing, so the next PutPlayer writes the whole row instead.
    _playerRead.reset();
}

// Returns no result, so a statement whose rows are needed goes through Query, as in AddMessage.
// The count moves after Send, so a statement that throws there is not counted.
void SqlTree::Write(std::string_view sql, SqlParams params) {
    _sql.Send(sql, params);
    ++_writes;
}

// Writes each changed name once, however often it was put: ten PutMeta calls for one name cost one
// statement.
void SqlTree::SaveNamedValues() {
    for (auto& [name, named] : _meta) {
        if (!named.unsaved) {
            continue;
        }
        // Unsaved entries come from PutMeta, which gives them a value, so the optional can be
        // dereferenced.
        Write(
            "INSERT INTO meta (name, value) VALUES ($1, $2) "
            "ON CONFLICT (name) DO UPDATE SET value = excluded.value",
            {name, protocol::DumpJson(*named.value)});
        // Meta adds the parts on reading, so leaving them would count them twice. With 100 stored
        // and parts of 5, a caller reads 105 and may put 110; if the parts stayed, the next fresh
        // read would give 115. The two statements have to commit together.
        if (name == "totalSeconds") {
            Write("DELETE FROM counter_parts");  // the value holds them now
        }
        // The entry stays for later reads, but another call does not write it again unless it is
        // put anew.
        named.unsaved = false;
    }
}

// Looks in memory first, so a read sees a value that was put but not yet saved.
std::optional<protocol::Json> SqlTree::Meta(std::string_view name) {
    if (auto known = _meta.find(name); known != _meta.end()) {
        return known->second.value;
    }
    auto rows = _sql.Query("SELECT value FROM meta WHERE name = $1", {name});
    std::optional<protocol::Json> value;
    if (!rows.empty()) {
        value = protocol::ParseJson(rows[0].Text(0));
        // Text that does not parse raises an error rather than passing for a missing value, which
        // a caller might then replace with a fresh one.
        if (!value) {
            throw StorageError(fmt::format("stored value of {} is not JSON", name));
        }
    }
    if (name == "totalSeconds") {
        // The query has to yield a row even when there are no parts, since at(0) throws on an
        // empty result.
        value = WithCounterParts(std::move(value), _sql.Query(COUNTER_PARTS).at(0).Int(0));
    }
    // A name that was not found is remembered too, so asking again costs no query.
    _meta.emplace(std::string(name), NamedValue{value});
    return value;
}

std::optional<PlayerRecord> SqlTree::Player(const std::string& uid) {
    static const std::string PLAYER_BY_UID =
        fmt::format("SELECT {} FROM players WHERE uid = $1", PLAYER_COLUMNS);
    // Kept for PutPlayer to compare against. When there is no such player this clears the memory,
    // and the put that follows inserts a full row.
    _playerRead = FirstOf(_sql.Query(PLAYER_BY_UID, {uid}), PlayerOf);
    return _playerRead;
}

// Leaves the remembered player alone, so a record taken from this list has no comparison row of
// its own for PutPlayer.
std::vector<PlayerRecord> SqlTree::Players(const Ordering& ordering) {
    std::string sql =
        fmt::format("SELECT {} FROM players", PLAYER_COLUMNS) + OrderClause(ordering, "uid");
    return RecordsOf(_sql.Query(sql), ordering, PlayerOf);
}

std::optional<ContributionRecord> SqlTree::Contribution(const std::string& key) {
    // A malformed key cannot belong to a row, so it is answered as not found without a query.
    auto id = IdOf(key);
    if (!id) {
        return std::nullopt;
    }
    return FirstOf(
        _sql.Query("SELECT id, uid, contribution, at FROM contributions WHERE id = $1", {*id}),
        ContributionOf);
}

std::vector<ContributionRecord> SqlTree::Contributions(const Ordering& ordering) {
    std::string sql =
        "SELECT id, uid, contribution, at FROM contributions" + OrderClause(ordering, "id");
    return RecordsOf(_sql.Query(sql), ordering, ContributionOf);
}

std::optional<MessageRecord> SqlTree::Message(const std::string& key) {
    auto id = IdOf(key);
    if (!id) {
        return std::nullopt;
    }
    return FirstOf(_sql.Query("SELECT id, uid, text, at FROM messages WHERE id = $1", {*id}),
                   MessageOf);
}

// Gives the oldest messages, up to `limit`. The query orders them itself; the Ordering is passed
// just to tell RecordsOf not to reverse them.
std::vector<MessageRecord> SqlTree::Messages(int limit) {
    return RecordsOf(
        _sql.Query("SELECT id, uid, text, at FROM messages ORDER BY id LIMIT $1", {limit}),
        Ordering{"id", limit, false}, MessageOf);
}

// An expired session is returned as long as its row exists, so the caller has to compare the
// expiry time.
std::optional<SessionRecord> SqlTree::Session(const std::string& tokenHash) {
    return FirstOf(
        _sql.Query("SELECT uid, expires_at FROM sessions WHERE token_hash = $1", {tokenHash}),
        SessionOf);
}

// An account is made before its first session; one kept from before accounts has no name.
std::optional<CallerRecord> SqlTree::Caller(const std::string& tokenHash) {
    // One query fetches session and account together. The LEFT JOIN keeps a session whose account
    // is missing, and COALESCE turns its null names into empty texts. As in Session, expiry is not
    // checked.
    return FirstOf(_sql.Query("SELECT sessions.uid, sessions.expires_at, "
                              "COALESCE(accounts.display_name, ''), "
                              "COALESCE(accounts.photo_url, '') FROM sessions LEFT JOIN accounts "
                              "ON accounts.uid = sessions.uid WHERE sessions.token_hash = $1",
                              {tokenHash}),
                   CallerOf);
}

std::optional<AccountRecord> SqlTree::Account(const std::string& issuer,
                                              const std::string& subject) {
    return FirstOf(_sql.Query("SELECT issuer, subject, uid, display_name, photo_url FROM accounts "
                              "WHERE issuer = $1 AND subject = $2",
                              {issuer, subject}),
                   AccountOf);
}

// PutAccount overwrites the account that already has the uid, so a caller that needs a new uid has
// to ask here first.
bool SqlTree::UidInUse(const std::string& uid) {
    return !_sql.Query("SELECT 1 FROM accounts WHERE uid = $1", {uid}).empty();
}

// RevokePlayer replaces the stored hash, after which the old token finds nothing here.
std::optional<IdpAccount> SqlTree::IdpAccountByRefreshHash(const std::string& tokenHash) {
    return FirstOf(_sql.Query("SELECT user_id, display_name, photo_url FROM idp_accounts "
                              "WHERE refresh_token_hash = $1",
                              {tokenHash}),
                   IdpAccountOf);
}

// Keys are separate for each uid, so two players may use the same one. The request hash is handed
// back for the caller to compare; a different request under the same key is not detected here.
std::optional<StoredAnswer> SqlTree::Answer(const std::string& uid, const std::string& key) {
    return FirstOf(_sql.Query("SELECT request_hash, answer FROM answers "
                              "WHERE uid = $1 AND idempotency_key = $2",
                              {uid, key}),
                   [](SqlRow& row) {
                       return StoredAnswer{row.TakeText(0), row.TakeText(1)};
                   });
}

// No row gives nullopt, which is different from an allowance of 0 milliseconds.
std::optional<AllowanceRecord> SqlTree::Allowance(const std::string& uid) {
    return FirstOf(_sql.Query("SELECT milliseconds, at FROM allowances WHERE uid = $1", {uid}),
                   [](const SqlRow& row) {
                       return AllowanceRecord{row.Int(0), row.Int(1)};
                   });
}

std::optional<std::int64_t> SqlTree::RevokedAt(const std::string& uid) {
    return FirstOf(_sql.Query("SELECT revoked_at FROM revocations WHERE uid = $1", {uid}),
                   [](const SqlRow& row) { return row.Int(0); });
}

std::optional<std::int64_t> SqlTree::BannedAt(const std::string& uid) {
    return FirstOf(_sql.Query("SELECT banned_at FROM bans WHERE uid = $1", {uid}),
                   [](const SqlRow& row) { return row.Int(0); });
}

// A session that expires exactly at `nowSeconds` no longer counts, in line with
// DeleteSessionsExpiredBy, which removes it. An aggregate without GROUP BY yields one row, so
// at(0) holds even for a player without sessions.
std::int64_t SqlTree::LiveSessionCount(const std::string& uid, std::int64_t nowSeconds) {
    return _sql
        .Query("SELECT count(*) FROM sessions WHERE uid = $1 AND expires_at > $2",
               {uid, nowSeconds})
        .at(0)
        .Int(0);
}

// Touches memory alone; the statement is sent, and counted, by SaveNamedValues.
void SqlTree::PutMeta(std::string_view name, const protocol::Json& value) {
    _meta.insert_or_assign(std::string(name), NamedValue{value, true});
    // Names other than "version" and "news" count as a change of the total seconds, so a new name
    // needs a case of its own here.
    _changes |= name == "version" ? VERSION_NODE : name == "news" ? NEWS_NODE : TOTAL_SECONDS_NODE;
}

// The row of the player read last is updated in the columns that changed only, so that the
// database leaves the index of each other column alone: a contribution moves the player in the
// ranking by contribution, not in the one by balance.
void SqlTree::PutPlayer(const PlayerRecord& player) {
    // The remembered row serves one put, because it is out of date afterwards. Were it kept,
    // reading balance 10, putting 15 and then putting 10 would find no difference the second time
    // and leave 15 stored.
    PutPlayerOver(std::exchange(_playerRead, std::nullopt), player);
}

// `stored` has to be what the row holds at this point of the transaction, since columns equal to
// it are not written. The users node is marked as changed even when no column differs.
void SqlTree::PutPlayerOver(const std::optional<PlayerRecord>& stored, const PlayerRecord& player) {
    _changes |= USERS_NODE;
    // Without a matching earlier row it is unknown which columns differ or whether the row exists,
    // so an upsert writes them all.
    if (!stored || stored->uid != player.uid) {
        Write(
            "INSERT INTO players (uid, display_name, avatar_url, balance, contribution) "
            "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (uid) DO UPDATE SET "
            "display_name = excluded.display_name, avatar_url = excluded.avatar_url, "
            "balance = excluded.balance, contribution = excluded.contribution",
            {player.uid, player.displayName, player.avatarUrl, player.balance,
             player.contribution});
        return;
    }
    unsigned changed = 0;
    // Room for the four updatable columns and the uid; `count` tells how many are used.
    std::array<SqlParam, PLAYER_UPDATABLE.size() + 1> params;
    std::size_t count = 0;
    auto assign = [&](unsigned column, bool differs, const auto& value) {
        if (differs) {
            changed |= 1U << column;
            params[count++] = value;
        }
    };
    // The calls follow the order of PLAYER_UPDATABLE, because PlayerUpdate numbers its parameters
    // that way. If just the balance differs, `changed` is 4 and the parameters are the balance and
    // the uid, for "SET balance = $1 WHERE uid = $2".
    assign(0, player.displayName != stored->displayName, player.displayName);
    assign(1, player.avatarUrl != stored->avatarUrl, player.avatarUrl);
    assign(2, player.balance != stored->balance, player.balance);
    assign(3, player.contribution != stored->contribution, player.contribution);
    if (!changed) {
        return;
    }
    params[count++] = player.uid;
    Write(PlayerUpdate(changed), std::span<const SqlParam>(params.data(), count));
}

void SqlTree::AddContribution(const std::string& uid, std::int64_t contribution, std::int64_t at) {
    Write("INSERT INTO contributions (uid, contribution, at) VALUES ($1, $2, $3)",
          {uid, contribution, at});
    _changes |= CONTRIBUTIONS_NODE;
}

// Uses Query rather than Write because the id the database assigns is needed for the key, so this
// waits for an answer and counts the write itself.
std::string SqlTree::AddMessage(const std::string& uid, const std::string& text, std::int64_t at) {
    auto rows = _sql.Query("INSERT INTO messages (uid, text, at) VALUES ($1, $2, $3) RETURNING id",
                           {uid, text, at});
    ++_writes;
    _changes |= MESSAGES_NODE;
    return KeyOf(rows.at(0).Int(0));
}

// A plain INSERT: a token hash that is already stored breaks the primary key and fails. Sessions
// mark no node as changed.
void SqlTree::PutSession(const std::string& tokenHash, const SessionRecord& session) {
    Write("INSERT INTO sessions (token_hash, uid, expires_at) VALUES ($1, $2, $3)",
          {tokenHash, session.uid, session.expiresAt});
}

// An account with the same uid is overwritten, issuer and subject included, which lets an account
// move to another issuer. The same issuer and subject under a different uid is not covered by this
// conflict clause and fails on the primary key.
void SqlTree::PutAccount(const AccountRecord& account) {
    Write(
        "INSERT INTO accounts (issuer, subject, uid, display_name, photo_url) "
        "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (uid) DO UPDATE SET issuer = excluded.issuer, "
        "subject = excluded.subject, display_name = excluded.display_name, "
        "photo_url = excluded.photo_url",
        {account.issuer, account.subject, account.uid, account.displayName, account.photoUrl});
}

// Creates accounts but does not update them: a known user id or a refresh hash already in use
// fails.
void SqlTree::PutIdpAccount(const IdpAccount& account, const std::string& refreshTokenHash) {
    Write(
        "INSERT INTO idp_accounts (user_id, display_name, photo_url, refresh_token_hash) "
        "VALUES ($1, $2, $3, $4)",
        {account.userId, account.displayName, account.photoUrl, refreshTokenHash});
}

void SqlTree::DeleteSession(const std::string& tokenHash) {
    Write("DELETE FROM sessions WHERE token_hash = $1", {tokenHash});
}

// Ends the player's sessions, records the time and replaces the refresh hash, so that neither an
// old session nor the old refresh token is found again. A later revocation overwrites the earlier
// time.
void SqlTree::RevokePlayer(const std::string& uid, const std::string& refreshTokenHash,
                           std::int64_t nowSeconds) {
    Write("DELETE FROM sessions WHERE uid = $1", {uid});
    Write(
        "INSERT INTO revocations (uid, revoked_at) VALUES ($1, $2) "
        "ON CONFLICT (uid) DO UPDATE SET revoked_at = excluded.revoked_at",
        {uid, nowSeconds});
    // SQLite numbers parameters in the order they appear, whatever their digits say.
    Write("UPDATE idp_accounts SET refresh_token_hash = $1 WHERE user_id = $2",
          {refreshTokenHash, uid});
}

// Banning also ends the player's sessions; lifting the ban does not bring them back.
void SqlTree::SetBanned(const std::string& uid, std::optional<std::int64_t> at) {
    if (at) {
        Write("DELETE FROM sessions WHERE uid = $1", {uid});
        // The first ban's time stands: banned at 100 and again at 200, the row keeps 100, unlike a
        // revocation, which takes the latest.
        Write("INSERT INTO bans (uid, banned_at) VALUES ($1, $2) ON CONFLICT (uid) DO NOTHING",
              {uid, *at});
    } else {
        Write("DELETE FROM bans WHERE uid = $1", {uid});
    }
}

void SqlTree::DeleteSessionsExpiredBy(std::int64_t nowSeconds) {
    Write("DELETE FROM sessions WHERE expires_at <= $1", {nowSeconds});
}

// The limit is exclusive: an answer stored exactly at `at` stays.
void SqlTree::DeleteAnswersBefore(std::int64_t at) {
    Write("DELETE FROM answers WHERE at < $1", {at});
}

// A second answer under the same uid and key fails instead of replacing the first.
void SqlTree::PutAnswer(const std::string& uid, const std::string& key, const StoredAnswer& answer,
                        std::int64_t at) {
    Write(
        "INSERT INTO answers (uid, idempotency_key, request_hash, answer, at) "
        "VALUES ($1, $2, $3, $4, $5)",
        {uid, key, answer.requestHash, answer.answer, at});
}

// Keeps one row per player, the newest amount together with the time it was valid for.
void SqlTree::PutAllowance(const std::string& uid, const AllowanceRecord& allowance) {
    Write(
        "INSERT INTO allowances (uid, milliseconds, at) VALUES ($1, $2, $3) "
        "ON CONFLICT (uid) DO UPDATE SET milliseconds = excluded.milliseconds, at = excluded.at",
        {uid, allowance.milliseconds, allowance.at});
}

}  // namespace frogjump::server
