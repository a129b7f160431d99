#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Json.h"
#include "server/storage/Records.h"

namespace frogjump::server {

// The rows behind the tree, read through one database connection.
class TreeReader {
  public:
    virtual ~TreeReader() = default;

    // "version", "news" and "totalSeconds" are kept as JSON values by name.
    virtual std::optional<protocol::Json> Meta(std::string_view name) = 0;
    virtual std::optional<PlayerRecord> Player(const std::string& uid) = 0;
    virtual std::vector<PlayerRecord> Players(const Ordering& ordering) = 0;
    virtual std::optional<ContributionRecord> Contribution(const std::string& key) = 0;
    virtual std::vector<ContributionRecord> Contributions(const Ordering& ordering) = 0;
    virtual std::optional<MessageRecord> Message(const std::string& key) = 0;
    // The first `limit` messages.
    virtual std::vector<MessageRecord> Messages(int limit) = 0;
    virtual std::optional<SessionRecord> Session(const std::string& tokenHash) = 0;
    // The session of a token with its account's name and photo.
    virtual std::optional<CallerRecord> Caller(const std::string& tokenHash) = 0;
    virtual std::optional<IdpAccount> IdpAccountByRefreshHash(const std::string& tokenHash) = 0;
    virtual std::optional<AccountRecord> Account(const std::string& issuer,
                                                 const std::string& subject) = 0;
    // Whether an account has this uid.
    virtual bool UidInUse(const std::string& uid) = 0;
    virtual std::optional<StoredAnswer> Answer(const std::string& uid, const std::string& key) = 0;
    virtual std::optional<AllowanceRecord> Allowance(const std::string& uid) = 0;
    // When the player's sign-ins were last revoked (seconds since the epoch), if ever.
    virtual std::optional<std::int64_t> RevokedAt(const std::string& uid) = 0;
    // When the player was banned (seconds since the epoch), while the ban lasts.
    virtual std::optional<std::int64_t> BannedAt(const std::string& uid) = 0;
    // How many sessions of the player are live at `nowSeconds`.
    virtual std::int64_t LiveSessionCount(const std::string& uid, std::int64_t nowSeconds) = 0;
};

// Changes made inside one write transaction. Each change notes the tree node it touched.
class TreeWriter : public TreeReader {
  public:
    virtual void PutMeta(std::string_view name, const protocol::Json& value) = 0;
    virtual void PutPlayer(const PlayerRecord& player) = 0;
    // Nothing waits for the new child's key, so the row can travel with the next statement.
    virtual void AddContribution(const std::string& uid, std::int64_t contribution,
                                 std::int64_t at) = 0;
    // Returns the key of the new child.
    virtual std::string AddMessage(const std::string& uid, const std::string& text,
                                   std::int64_t at) = 0;
    virtual void PutSession(const std::string& tokenHash, const SessionRecord& session) = 0;
    virtual void PutIdpAccount(const IdpAccount& account, const std::string& refreshTokenHash) = 0;
    // The account of `account.uid`, made or replaced.
    virtual void PutAccount(const AccountRecord& account) = 0;
    virtual void DeleteSession(const std::string& tokenHash) = 0;
    // Every session of the player; their development account's refresh token becomes
    // `refreshTokenHash`, which no token has; ID tokens issued until `nowSeconds` are refused.
    virtual void RevokePlayer(const std::string& uid, const std::string& refreshTokenHash,
                              std::int64_t nowSeconds) = 0;
    // Bans the player from `at` on and ends their sessions; nullopt lifts the ban.
    virtual void SetBanned(const std::string& uid, std::optional<std::int64_t> at) = 0;
    virtual void DeleteSessionsExpiredBy(std::int64_t nowSeconds) = 0;
    virtual void DeleteAnswersBefore(std::int64_t at) = 0;
    virtual void PutAnswer(const std::string& uid, const std::string& key,
                           const StoredAnswer& answer, std::int64_t at) = 0;
    virtual void PutAllowance(const std::string& uid, const AllowanceRecord& allowance) = 0;
};

}  // namespace frogjump::server
