#pragma once

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "server/storage/Storage.h"

namespace frogjump::server {

// A write of the group went to a row that was not fetched for it: the group cannot go on
// from the rows it has and runs again the slow way.
class GroupMiss : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a group of writes starts from: the rows fetched for it, a missing row fetched as
// absent, and the players whose rows it holds the locks of.
struct GroupRows {
    struct Answer {
        StoredAnswer answer;
        std::int64_t at = 0;
    };
    using AnswerKey = std::pair<std::string, std::string>;  // uid, idempotency key

    std::map<std::string, std::optional<protocol::Json>, std::less<>> meta;  // every one
    std::map<std::string, std::optional<PlayerRecord>> players;
    std::map<std::string, std::optional<AllowanceRecord>> allowances;
    std::map<AnswerKey, std::optional<Answer>> answers;
    std::map<std::string, std::optional<SessionRecord>> sessions;
    std::set<std::string> locked;
};

// The tree a group of writes runs on: reads come from the rows fetched for the group, and
// changes stay here until the group sends them all at once. A call that fails leaves the rows
// as the call before it left them. The counter is changed by adding: the group's change is
// what it added to the value it was given.
class GroupCache : public TreeWriter {
  public:
    explicit GroupCache(GroupRows rows);

    // The call's answer, or the refusal it threw. Throws GroupMiss.
    WriteOutcome Run(const WriteFunction& write);

    ChangeSet Changes() const { return _changes; }
    std::vector<PlayerRecord> ChangedPlayers() const;
    struct AllowanceChange {
        std::string uid;
        AllowanceRecord now;
        bool stored = false;  // fetched as present
    };
    std::vector<AllowanceChange> ChangedAllowances() const;
    struct NewContribution {
        std::string uid;
        std::int64_t contribution = 0;
        std::int64_t at = 0;
    };
    const std::vector<NewContribution>& NewContributions() const { return _contributions; }
    std::vector<std::pair<GroupRows::AnswerKey, GroupRows::Answer>> NewAnswers() const;
    // Answers older than this go; nullopt when no call asked.
    std::optional<std::int64_t> AnswersCutoff() const { return _cutoff; }
    // What the group adds to the counter, and the value it leaves; nullopt when it did not
    // change it.
    std::optional<std::int64_t> CounterChange() const;
    std::optional<std::int64_t> CounterLeft() const;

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

  private:
    // Rows of one table as the calls so far left them, and the keys they changed.
    template <typename Key, typename Value>
    struct Table {
        std::map<Key, std::optional<Value>, std::less<>> rows;
        std::set<Key, std::less<>> changed;
    };

    template <typename Key, typename Value, typename Lookup>
    const std::optional<Value>& Fetched(const Table<Key, Value>& table, const Lookup& key) const;
    template <typename Key, typename Value>
    void Change(Table<Key, Value>& table, const Key& key, std::optional<Value> value);
    void Locked(const std::string& uid) const;
    [[noreturn]] static void Unforeseen(std::string_view what);

    Table<std::string, protocol::Json> _meta;
    Table<std::string, PlayerRecord> _players;
    Table<std::string, AllowanceRecord> _allowances;
    Table<GroupRows::AnswerKey, GroupRows::Answer> _answers;
    std::set<std::string> _storedAllowances;  // fetched as present
    std::map<std::string, std::optional<SessionRecord>> _sessions;
    std::set<std::string> _locked;
    std::optional<protocol::Json> _counterGiven;

    ChangeSet _changes = 0;
    std::optional<std::int64_t> _cutoff;
    std::vector<NewContribution> _contributions;
    // Undoes the running call's changes to the tables, last first.
    std::vector<std::function<void()>> _undo;
};

}  // namespace frogjump::server
