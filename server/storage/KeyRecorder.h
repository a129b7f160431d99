#pragma once

#include <set>
#include <string>
#include <utility>

#include "server/storage/Storage.h"

namespace frogjump::server {

// Rows a group of writes will read, learnt by running each write once over this tree before
// the group runs: every read is noted and answered "absent", every change is dropped. A write
// whose path depends on what it reads may read other rows when it runs for real; the group
// then sees a row it did not fetch and goes the slow way.
//
// A write also keeps to the player's own rows, or not: only such writes can run at the same
// time as other processes' writes, each holding the locks of its players.
class KeyRecorder : public TreeWriter {
  public:
    // Runs `write` over this tree and tells whether it kept to the rows of its players. What
    // it throws is its own business when it runs for real.
    bool Learn(const WriteFunction& write);
    // The rows `other` learnt as well.
    void Add(const KeyRecorder& other);

    const std::set<std::string>& Players() const { return _players; }
    const std::set<std::string>& Allowances() const { return _allowances; }
    const std::set<std::pair<std::string, std::string>>& Answers() const { return _answers; }
    const std::set<std::string>& Sessions() const { return _sessions; }
    // Every player whose rows the writes read or change.
    const std::set<std::string>& Locked() const { return _locked; }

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
    void LeavesPlayers() { _keepsToPlayers = false; }
    void Touches(const std::string& uid) { _locked.insert(uid); }

    bool _keepsToPlayers = true;  // of the write being learnt
    // The counter may only be changed by a write that read it first: the change is then added
    // to whatever the other processes have added meanwhile.
    bool _counterRead = false;
    std::set<std::string> _players;
    std::set<std::string> _allowances;
    std::set<std::pair<std::string, std::string>> _answers;
    std::set<std::string> _sessions;
    std::set<std::string> _locked;
};

}  // namespace frogjump::server
