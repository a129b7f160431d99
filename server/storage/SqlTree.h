#pragma once

#include <boost/container/flat_map.hpp>
#include <boost/container/small_vector.hpp>

#include "server/storage/SqlConnection.h"
#include "server/storage/TreeStore.h"

namespace frogjump::server {

// The rows of the tree in SQL that SQLite and PostgreSQL both understand.
class SqlTree : public TreeWriter {
  public:
    explicit SqlTree(SqlConnection& connection) : _sql(connection) {}

    std::optional<protocol::Json> Meta(std::string_view name) override;
    std::optional<PlayerRecord> Player(const std::string& uid) override;
    std::vector<PlayerRecord> Players(const Ordering& ordering) override;
    std::optional<ContributionRecord> Contribution(const std::string& key) override;
    std::vector<ContributionRecord> Contributions(const Ordering& ordering) override;
    std::optional<MessageRecord> Message(const std::string& key) override;
    std::vector<MessageRecord> Messages(int limit) override;
    std::optional<SessionRecord> Session(const std::string& tokenHash) override;
    std::optional<CallerRecord> Caller(const std::string& tokenHash) override;
    std::optional<IdpAccount> IdpAccountByRefreshHash(const std::string& tokenHash) override;
    std::optional<AccountRecord> Account(const std::string& issuer,
                                         const std::string& subject) override;
    bool UidInUse(const std::string& uid) override;
    std::optional<StoredAnswer> Answer(const std::string& uid, const std::string& key) override;
    std::optional<AllowanceRecord> Allowance(const std::string& uid) override;
    std::optional<std::int64_t> RevokedAt(const std::string& uid) override;
    std::optional<std::int64_t> BannedAt(const std::string& uid) override;
    std::int64_t LiveSessionCount(const std::string& uid, std::int64_t nowSeconds) override;

    void PutMeta(std::string_view name, const protocol::Json& value) override;
    void PutPlayer(const PlayerRecord& player) override;
    void AddContribution(const std::string& uid, std::int64_t contribution,
                         std::int64_t at) override;
    std::string AddMessage(const std::string& uid, const std::string& text,
                           std::int64_t at) override;
    void PutSession(const std::string& tokenHash, const SessionRecord& session) override;
    void PutIdpAccount(const IdpAccount& account, const std::string& refreshTokenHash) override;
    void PutAccount(const AccountRecord& account) override;
    void DeleteSession(const std::string& tokenHash) override;
    void RevokePlayer(const std::string& uid, const std::string& refreshTokenHash,
                      std::int64_t nowSeconds) override;
    void SetBanned(const std::string& uid, std::optional<std::int64_t> at) override;
    void DeleteSessionsExpiredBy(std::int64_t nowSeconds) override;
    void DeleteAnswersBefore(std::int64_t at) override;
    void PutAnswer(const std::string& uid, const std::string& key, const StoredAnswer& answer,
                   std::int64_t at) override;
    void PutAllowance(const std::string& uid, const AllowanceRecord& allowance) override;

    // A named value as this tree knows it; one put here is saved by SaveNamedValues.
    struct NamedValue {
        std::optional<protocol::Json> value;
        bool unsaved = false;
    };
    // A few (the counter, the version, the news), kept in place: a Mark copies them for every
    // call.
    using NamedValues = boost::container::flat_map<
        std::string, NamedValue, std::less<>,
        boost::container::small_vector<std::pair<std::string, NamedValue>, 4>>;

    // What undoing a call goes back to: the nodes changed and the named values known so far.
    // Rows the call wrote are the database's to undo.
    struct Mark {
        ChangeSet changes = 0;
        NamedValues meta;
        std::size_t writes = 0;
    };

    // The named values this tree read or wrote; as stored, once SaveNamedValues has run.
    const NamedValues& KnownNamedValues() const { return _meta; }
    ChangeSet Changes() const { return _changes; }
    Mark Marked() const { return {_changes, _meta, _writes}; }
    void ReturnTo(Mark mark);
    // Whether a statement that changes rows was sent since `mark`.
    bool WroteSince(const Mark& mark) const { return _writes != mark.writes; }
    // Writes the named values put since the last save, each once however often it was put:
    // the counter, which every call of a group changes, is written once per group.
    void SaveNamedValues();

    // The tables, with `{id}` standing for the dialect's auto-numbered key column and `{key}`
    // for a text key that lists order by, compared byte by byte whatever the database's
    // collation.
    static std::string Schema(std::string_view idColumn, std::string_view keyColumn);
    // Run once, after Schema, on a database whose sessions still hold names: it made before
    // players were kept as accounts of an issuer.
    static std::string_view AccountsFromSessions();

    // The counter is its stored value plus the parts groups of calls added to it since it was
    // last put; each writer connection adds to a part of its own, so that they do not wait
    // for each other's commits.
    static constexpr std::string_view COUNTER_PARTS =
        "SELECT COALESCE(SUM(seconds), 0) FROM counter_parts";
    static std::optional<protocol::Json> WithCounterParts(std::optional<protocol::Json> stored,
                                                          std::int64_t parts);

  protected:
    // A tree that knows `named` as stored already.
    SqlTree(SqlConnection& connection, NamedValues named)
        : _sql(connection), _meta(std::move(named)) {}

    // Writes `player` over `stored`, the player's row as it is now, in the columns that
    // changed only; as a new row, or over whatever row there is, when `stored` is not known.
    void PutPlayerOver(const std::optional<PlayerRecord>& stored, const PlayerRecord& player);
    // Sends a statement that changes rows.
    void Write(std::string_view sql, SqlParams params = {});

  private:
    SqlConnection& _sql;
    ChangeSet _changes = 0;
    std::size_t _writes = 0;
    // Named values read or written through this tree. A writer's tree lasts one group, which
    // holds the database's write lock, so nobody else changes them meanwhile; the counter is
    // then read once a group rather than once a call.
    NamedValues _meta;
    // The row Player read last, forgotten at the next PutPlayer or undo: PutPlayer writes only
    // what changed since.
    std::optional<PlayerRecord> _playerRead;
};

}  // namespace frogjump::server
