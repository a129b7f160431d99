/*
 * Answers a writer's reads of players, sessions and allowances from rows kept in memory and passes
 * its writes on to the database. Each write runs its SQL first and touches the kept row only
 * afterwards, so a statement that throws leaves that row as it was. Rows are kept before the
 * transaction commits, which is why a rollback has to be followed by Clear.
 */
#include "server/storage/CachedSqlTree.h"

namespace frogjump::server {

void CachedRows::KeepWhile(std::int64_t dataVersion) {
    if (_dataVersion != dataVersion) {
        Clear();
        // Set after Clear, which resets the version; with none recorded, the next check always
        // starts afresh.
        _dataVersion = dataVersion;
    }
}

void CachedRows::Clear() {
    _dataVersion.reset();
    _named.clear();
    _players.clear();
    _allowances.clear();
    _sessions.clear();
}

// Assigned over the row kept before, so that its texts reuse what they hold.
template <typename Record, typename Row>
void CachedRows::Keep(Rows<Record>& rows, const std::string& key, const Row& row) {
    // Looked up before the size check, so that replacing a row at the limit drops nothing; only a
    // new key empties a full kind.
    if (auto kept = rows.find(key); kept != rows.end()) {
        kept->second = row;
        return;
    }
    if (rows.size() >= MAX_ROWS_PER_KIND) {
        rows.clear();
    }
    rows.emplace(key, row);
}

// The kept row of `key`, read with `read` and kept when there is none.
template <typename Record, typename Read>
std::optional<Record> CachedRows::Through(Rows<Record>& rows, const std::string& key, Read read) {
    if (auto kept = rows.find(key); kept != rows.end()) {
        return kept->second;
    }
    std::optional<Record> row = read();
    // An absent row is kept too, as nullopt, so asking again for an unknown key costs no
    // statement.
    Keep(rows, key, row);
    return row;
}

std::optional<PlayerRecord> CachedSqlTree::Player(const std::string& uid) {
    return CachedRows::Through(_rows._players, uid, [&] { return SqlTree::Player(uid); });
}

std::optional<SessionRecord> CachedSqlTree::Session(const std::string& tokenHash) {
    return CachedRows::Through(_rows._sessions, tokenHash,
                               [&] { return SqlTree::Session(tokenHash); });
}

std::optional<AllowanceRecord> CachedSqlTree::Allowance(const std::string& uid) {
    return CachedRows::Through(_rows._allowances, uid, [&] { return SqlTree::Allowance(uid); });
}

// The kept row is the stored one, so only the columns that changed from it are written.
void CachedSqlTree::PutPlayer(const PlayerRecord& player) {
    static const std::optional<PlayerRecord> unknown;
    auto kept = _rows._players.find(player.uid);
    // A player never read and one known to be absent both go in as nullopt. This comes before
    // Keep, which may clear the map that `kept` points into.
    PutPlayerOver(kept != _rows._players.end() ? kept->second : unknown, player);
    CachedRows::Keep(_rows._players, player.uid, player);
}

void CachedSqlTree::PutSession(const std::string& tokenHash, const SessionRecord& session) {
    SqlTree::PutSession(tokenHash, session);
    CachedRows::Keep(_rows._sessions, tokenHash, session);
}

void CachedSqlTree::DeleteSession(const std::string& tokenHash) {
    SqlTree::DeleteSession(tokenHash);
    // Kept as absent rather than erased, so the next lookup of this token needs no statement.
    CachedRows::Keep(_rows._sessions, tokenHash, std::nullopt);
}

void CachedSqlTree::RevokePlayer(const std::string& uid, const std::string& refreshTokenHash,
                                 std::int64_t nowSeconds) {
    SqlTree::RevokePlayer(uid, refreshTokenHash, nowSeconds);
    // Erased, not marked absent, so the next read asks the table. Entries kept as nullopt have no
    // uid to match and stay.
    std::erase_if(_rows._sessions,
                  [&](const auto& kept) { return kept.second && kept.second->uid == uid; });
}

void CachedSqlTree::DeleteSessionsExpiredBy(std::int64_t nowSeconds) {
    SqlTree::DeleteSessionsExpiredBy(nowSeconds);
    // The bound is inclusive: at 100, a session that expires at 100 goes and one that expires at
    // 101 stays.
    std::erase_if(_rows._sessions, [&](const auto& kept) {
        return kept.second && kept.second->expiresAt <= nowSeconds;
    });
}

// A row known to be stored is updated in place, without the insert an upsert tries first.
void CachedSqlTree::PutAllowance(const std::string& uid, const AllowanceRecord& allowance) {
    auto kept = _rows._allowances.find(uid);
    // A key kept as absent takes the upsert as well, since there is no row to update.
    if (kept == _rows._allowances.end() || !kept->second) {
        SqlTree::PutAllowance(uid, allowance);
        CachedRows::Keep(_rows._allowances, uid, allowance);
        return;
    }
    Write("UPDATE allowances SET milliseconds = $1, at = $2 WHERE uid = $3",
          {allowance.milliseconds, allowance.at, uid});
    kept->second = allowance;
}

}  // namespace frogjump::server
