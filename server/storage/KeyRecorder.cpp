/*
 * Finds out which rows a write would read and which players it concerns, by running it against a
 * tree that looks empty and stores nothing. The methods the write calls collect keys in sets that
 * grow from one Learn to the next, and a call that goes beyond single players' rows lowers the
 * flag that Learn returns. GroupCache throws a GroupMiss for rows it needs that were not learnt
 * here and fetched.
 */
#include "server/storage/KeyRecorder.h"

namespace frogjump::server {

// Resets the two flags but keeps the sets. The write runs again for real later, so whatever it
// does outside the tree happens twice.
bool KeyRecorder::Learn(const WriteFunction& write) {
    _keepsToPlayers = true;
    _counterRead = false;
    try {
        write(*this);
    } catch (const std::exception&) {
        // Rows it would have read after the failure show up as misses when it runs.
    }
    return _keepsToPlayers;
}

// Merges the sets only; the flags describe the last write each recorder learnt.
void KeyRecorder::Add(const KeyRecorder& other) {
    _players.insert(other._players.begin(), other._players.end());
    _allowances.insert(other._allowances.begin(), other._allowances.end());
    _answers.insert(other._answers.begin(), other._answers.end());
    _sessions.insert(other._sessions.begin(), other._sessions.end());
    _locked.insert(other._locked.begin(), other._locked.end());
}

std::optional<protocol::Json> KeyRecorder::Meta(std::string_view name) {
    // Other names are not collected, since a group is given every named value. Reading one after
    // the counter leaves the flag set.
    _counterRead = _counterRead || name == "totalSeconds";
    return std::nullopt;
}

std::optional<PlayerRecord> KeyRecorder::Player(const std::string& uid) {
    _players.insert(uid);
    Touches(uid);
    return std::nullopt;
}

// The write goes on with an empty ranking; nothing raises the flag again before the next Learn.
std::vector<PlayerRecord> KeyRecorder::Players(const Ordering&) {
    LeavesPlayers();
    return {};
}

std::optional<ContributionRecord> KeyRecorder::Contribution(const std::string&) {
    LeavesPlayers();
    return std::nullopt;
}

std::vector<ContributionRecord> KeyRecorder::Contributions(const Ordering&) {
    LeavesPlayers();
    return {};
}

std::optional<MessageRecord> KeyRecorder::Message(const std::string&) {
    LeavesPlayers();
    return std::nullopt;
}

std::vector<MessageRecord> KeyRecorder::Messages(int) {
    LeavesPlayers();
    return {};
}

// Sessions change only in writes that leave the players' rows, which exclude every other.
std::optional<SessionRecord> KeyRecorder::Session(const std::string& tokenHash) {
    _sessions.insert(tokenHash);
    return std::nullopt;
}

std::optional<IdpAccount> KeyRecorder::IdpAccountByRefreshHash(const std::string&) {
    LeavesPlayers();
    return std::nullopt;
}

// A write that looks here for an earlier answer finds none and goes on as if called for the first
// time, which brings out the rows that path reads.
std::optional<StoredAnswer> KeyRecorder::Answer(const std::string& uid, const std::string& key) {
    _answers.emplace(uid, key);
    Touches(uid);
    return std::nullopt;
}

std::optional<AllowanceRecord> KeyRecorder::Allowance(const std::string& uid) {
    _allowances.insert(uid);
    Touches(uid);
    return std::nullopt;
}

std::optional<std::int64_t> KeyRecorder::RevokedAt(const std::string&) {
    LeavesPlayers();
    return std::nullopt;
}

std::optional<std::int64_t> KeyRecorder::BannedAt(const std::string&) {
    LeavesPlayers();
    return std::nullopt;
}

std::int64_t KeyRecorder::LiveSessionCount(const std::string&, std::int64_t) {
    LeavesPlayers();
    return 0;
}

// Reading totalSeconds and then putting it keeps to the players; putting it unread, or putting
// another name, does not. Whether the value is an integer is left to GroupCache.
void KeyRecorder::PutMeta(std::string_view name, const protocol::Json&) {
    if (name != "totalSeconds" || !_counterRead) {
        LeavesPlayers();
    }
}

// The row needs its lock but no fetch, as GroupCache can change a row it did not hold.
void KeyRecorder::PutPlayer(const PlayerRecord& player) {
    Touches(player.uid);
}

void KeyRecorder::AddContribution(const std::string&, std::int64_t, std::int64_t) {}

// The new message's key comes back from the database, a round trip of its own.
std::string KeyRecorder::AddMessage(const std::string&, const std::string&, std::int64_t) {
    LeavesPlayers();
    return {};
}

void KeyRecorder::PutSession(const std::string&, const SessionRecord&) {
    LeavesPlayers();
}

void KeyRecorder::PutIdpAccount(const IdpAccount&, const std::string&) {
    LeavesPlayers();
}

void KeyRecorder::DeleteSession(const std::string&) {
    LeavesPlayers();
}

void KeyRecorder::RevokePlayer(const std::string&, const std::string&, std::int64_t) {
    LeavesPlayers();
}

void KeyRecorder::SetBanned(const std::string&, std::optional<std::int64_t>) {
    LeavesPlayers();
}

void KeyRecorder::DeleteSessionsExpiredBy(std::int64_t) {
    LeavesPlayers();
}

// Only answers older than any a repeat may still ask for.
void KeyRecorder::DeleteAnswersBefore(std::int64_t) {}

// The key is not noted: GroupCache::PutAnswer looks it up and misses unless Answer was asked for
// it during learning.
void KeyRecorder::PutAnswer(const std::string& uid, const std::string&, const StoredAnswer&,
                            std::int64_t) {
    Touches(uid);
}

void KeyRecorder::PutAllowance(const std::string& uid, const AllowanceRecord&) {
    Touches(uid);
}

std::optional<AccountRecord> KeyRecorder::Account(const std::string&, const std::string&) {
    LeavesPlayers();
    return std::nullopt;
}

bool KeyRecorder::UidInUse(const std::string&) {
    LeavesPlayers();
    return false;
}

void KeyRecorder::PutAccount(const AccountRecord&) {
    LeavesPlayers();
}

std::optional<CallerRecord> KeyRecorder::Caller(const std::string&) {
    LeavesPlayers();
    return std::nullopt;
}

}  // namespace frogjump::server
