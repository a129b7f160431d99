#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/storage/SqlTree.h"

namespace frogjump::server {

// The named values and the rows of players, allowances and sessions that one writer
// connection read or wrote, kept across its transactions so that reading them again costs no
// statement. They hold while nobody else writes: the owner checks the database's data version
// at the start of every transaction that holds the write lock, and drops them all when another
// connection committed meanwhile, when a transaction is rolled back, or when the connection
// changes.
class CachedRows {
  public:
    // Past this many rows of one kind, that kind is dropped wholesale and read again.
    static constexpr std::size_t MAX_ROWS_PER_KIND = 20000;

    // Keeps the rows while `dataVersion` is the one of the last check; drops them otherwise.
    void KeepWhile(std::int64_t dataVersion);
    void Clear();
    // The rows kept, named values aside.
    std::size_t Size() const { return _players.size() + _allowances.size() + _sessions.size(); }

  private:
    friend class CachedSqlTree;

    // A key's row, nullopt when the table has none.
    template <typename Record>
    using Rows = std::unordered_map<std::string, std::optional<Record>>;

    template <typename Record, typename Row>
    static void Keep(Rows<Record>& rows, const std::string& key, const Row& row);
    template <typename Record, typename Read>
    static std::optional<Record> Through(Rows<Record>& rows, const std::string& key, Read read);

    std::optional<std::int64_t> _dataVersion;
    SqlTree::NamedValues _named;
    Rows<PlayerRecord> _players;
    Rows<AllowanceRecord> _allowances;
    Rows<SessionRecord> _sessions;
};

// A writer's tree that reads players, allowances and sessions from the kept rows when it can
// and keeps what it reads and writes of them there; it starts from the named values kept,
// and they are kept again once its group committed (KeepNamedValues).
class CachedSqlTree : public SqlTree {
  public:
    CachedSqlTree(SqlConnection& connection, CachedRows& rows)
        : SqlTree(connection, rows._named), _rows(rows) {}

    // Once the tree's group committed, with its named values saved.
    void KeepNamedValues() { _rows._named = KnownNamedValues(); }

    std::optional<PlayerRecord> Player(const std::string& uid) override;
    std::optional<SessionRecord> Session(const std::string& tokenHash) override;
    std::optional<AllowanceRecord> Allowance(const std::string& uid) override;

    void PutPlayer(const PlayerRecord& player) override;
    void PutSession(const std::string& tokenHash, const SessionRecord& session) override;
    void DeleteSession(const std::string& tokenHash) override;
    void RevokePlayer(const std::string& uid, const std::string& refreshTokenHash,
                      std::int64_t nowSeconds) override;
    void DeleteSessionsExpiredBy(std::int64_t nowSeconds) override;
    void PutAllowance(const std::string& uid, const AllowanceRecord& allowance) override;

  private:
    CachedRows& _rows;
};

}  // namespace frogjump::server
