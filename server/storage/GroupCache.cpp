/*
 * Runs a group of writes one after another on rows held in memory and gathers what they changed,
 * to be sent together. Run hands this object to a write as its tree; reads of tracked rows go
 * through Fetched and changes through Change, which records how to take them back. Whatever the
 * group was not prepared for ends in Unforeseen, whose GroupMiss leaves Run and stops the group.
 * Afterwards the reporting methods give the net result of the calls that succeeded.
 */
#include "server/storage/GroupCache.h"

#include <fmt/format.h>

#include "server/Log.h"
#include "server/storage/SqlConnection.h"

namespace frogjump::server {

GroupCache::GroupCache(GroupRows rows)
    : _sessions(std::move(rows.sessions)), _locked(std::move(rows.locked)) {
    _meta.rows.insert(rows.meta.begin(), rows.meta.end());
    _players.rows.insert(rows.players.begin(), rows.players.end());
    _allowances.rows.insert(rows.allowances.begin(), rows.allowances.end());
    // Remembered apart from the table, because a later change overwrites the row and with it the
    // trace of whether it was there at the start.
    for (const auto& [uid, allowance] : rows.allowances) {
        if (allowance) {
            _storedAllowances.insert(uid);
        }
    }
    _answers.rows.insert(rows.answers.begin(), rows.answers.end());
    if (auto counter = _meta.rows.find("totalSeconds"); counter != _meta.rows.end()) {
        _counterGiven = counter->second;
    }
}

// Each write sees what the earlier ones left. A failure becomes the outcome and takes back this
// call's changes alone, so the group can go on; after a GroupMiss nothing is taken back, and the
// half-changed rows must not be used.
WriteOutcome GroupCache::Run(const WriteFunction& write) {
    ChangeSet changes = _changes;
    std::optional<std::int64_t> cutoff = _cutoff;
    std::size_t contributions = _contributions.size();
    // The entries of a call that succeeded stay until here; without this, a failing call would
    // undo those as well.
    _undo.clear();
    WriteOutcome outcome = protocol::CallError(protocol::Status::Internal, "");
    try {
        return write(*this);
    } catch (const GroupMiss&) {
        // Caught ahead of std::exception, its base, which would turn the miss into an ordinary
        // failed call.
        throw;
    } catch (const protocol::CallError& error) {
        outcome = error;
    } catch (const std::exception& error) {
        LogLine(LogLevel::Error, std::string("a call failed: ") + error.what());
        outcome = protocol::CallError(protocol::Status::Internal, std::string(CALL_FAILED));
    }
    // Backwards, because a row changed twice has two entries: after A to B to C, the last entry
    // restores B and the first then restores A.
    for (auto undo = _undo.rbegin(); undo != _undo.rend(); ++undo) {
        (*undo)();
    }
    _undo.clear();
    _changes = changes;
    _cutoff = cutoff;
    _contributions.resize(contributions);
    return outcome;
}

// Tells two absences apart: a key held with nullopt is a row known not to exist, while a key not
// held was not fetched and throws GroupMiss.
template <typename Key, typename Value, typename Lookup>
const std::optional<Value>& GroupCache::Fetched(const Table<Key, Value>& table,
                                                const Lookup& key) const {
    auto found = table.rows.find(key);
    if (found == table.rows.end()) {
        Unforeseen("a row that was not fetched");
    }
    return found->second;
}

// Sets the row and marks its key. The undo entry refers to the table itself, so this object must
// stay in place while a call runs.
template <typename Key, typename Value>
void GroupCache::Change(Table<Key, Value>& table, const Key& key, std::optional<Value> value) {
    auto emplaced = table.rows.try_emplace(key);
    auto row = emplaced.first;
    bool added = emplaced.second;
    bool wasChanged = !table.changed.insert(key).second;
    _undo.push_back([&table, key, old = std::move(row->second), added, wasChanged]() mutable {
        // A row the change brought in is erased, not set to nullopt, which would claim it was
        // fetched as absent.
        if (added) {
            table.rows.erase(key);
        } else {
            table.rows[key] = std::move(old);
        }
        // A key an earlier call had changed keeps its mark, or that call's change would not be
        // reported.
        if (!wasChanged) {
            table.changed.erase(key);
        }
    });
    row->second = std::move(value);
}

void GroupCache::Locked(const std::string& uid) const {
    if (_locked.count(uid) == 0) {
        Unforeseen("a player whose rows are not locked");
    }
}

void GroupCache::Unforeseen(std::string_view what) {
    throw GroupMiss(fmt::format("the group went to {}", what));
}

// One entry per player, however often it changed. The dereference relies on the Put methods
// storing values, not absences.
std::vector<PlayerRecord> GroupCache::ChangedPlayers() const {
    std::vector<PlayerRecord> players;
    for (const std::string& uid : _players.changed) {
        players.push_back(*_players.rows.at(uid));
    }
    return players;
}

// The record is the last state, but the flag speaks of the fetch: an allowance created and changed
// again within the group still reports false.
std::vector<GroupCache::AllowanceChange> GroupCache::ChangedAllowances() const {
    std::vector<AllowanceChange> allowances;
    for (const std::string& uid : _allowances.changed) {
        allowances.push_back({uid, *_allowances.rows.at(uid), _storedAllowances.count(uid) > 0});
    }
    return allowances;
}

std::vector<std::pair<GroupRows::AnswerKey, GroupRows::Answer>> GroupCache::NewAnswers() const {
    std::vector<std::pair<GroupRows::AnswerKey, GroupRows::Answer>> answers;
    for (const GroupRows::AnswerKey& key : _answers.changed) {
        answers.emplace_back(key, *_answers.rows.at(key));
    }
    return answers;
}

// A group given 100 whose calls leave 130 yields 30; a missing row counts as 0. A counter put back
// to its given value yields 0, not nullopt. Throws GroupMiss, outside Run, when the given value is
// not an integer.
std::optional<std::int64_t> GroupCache::CounterChange() const {
    if (_meta.changed.count("totalSeconds") == 0) {
        return std::nullopt;
    }
    auto now = protocol::AsInt64(*_meta.rows.at("totalSeconds"));
    auto given = _counterGiven ? protocol::AsInt64(*_counterGiven) : std::optional<std::int64_t>(0);
    if (!now || !given) {
        Unforeseen("a counter that does not hold an integer");
    }
    return *now - *given;
}

std::optional<std::int64_t> GroupCache::CounterLeft() const {
    if (!CounterChange()) {
        return std::nullopt;
    }
    return protocol::AsInt64(*_meta.rows.at("totalSeconds"));
}

std::optional<protocol::Json> GroupCache::Meta(std::string_view name) {
    return Fetched(_meta, name);
}

std::optional<PlayerRecord> GroupCache::Player(const std::string& uid) {
    Locked(uid);
    return Fetched(_players, uid);
}

std::vector<PlayerRecord> GroupCache::Players(const Ordering&) {
    Unforeseen("a ranking");
}

std::optional<ContributionRecord> GroupCache::Contribution(const std::string&) {
    Unforeseen("a contribution");
}

std::vector<ContributionRecord> GroupCache::Contributions(const Ordering&) {
    Unforeseen("a ranking");
}

std::optional<MessageRecord> GroupCache::Message(const std::string&) {
    Unforeseen("a message");
}

std::vector<MessageRecord> GroupCache::Messages(int) {
    Unforeseen("the messages");
}

// Sessions need no change tracking or undo, because the methods here that would alter one throw.
std::optional<SessionRecord> GroupCache::Session(const std::string& tokenHash) {
    auto found = _sessions.find(tokenHash);
    if (found == _sessions.end()) {
        Unforeseen("a session that was not fetched");
    }
    return found->second;
}

std::optional<IdpAccount> GroupCache::IdpAccountByRefreshHash(const std::string&) {
    Unforeseen("an account");
}

// An answer older than the cutoff counts as gone although its row is still held: with a cutoff of
// 500, one stored at 499 is not returned and one at 500 is.
std::optional<StoredAnswer> GroupCache::Answer(const std::string& uid, const std::string& key) {
    Locked(uid);
    const auto& kept = Fetched(_answers, GroupRows::AnswerKey(uid, key));
    if (!kept || (_cutoff && kept->at < *_cutoff)) {
        return std::nullopt;
    }
    return kept->answer;
}

std::optional<AllowanceRecord> GroupCache::Allowance(const std::string& uid) {
    Locked(uid);
    return Fetched(_allowances, uid);
}

std::optional<std::int64_t> GroupCache::RevokedAt(const std::string&) {
    Unforeseen("a revocation");
}

std::optional<std::int64_t> GroupCache::BannedAt(const std::string&) {
    Unforeseen("a ban");
}

std::int64_t GroupCache::LiveSessionCount(const std::string&, std::int64_t) {
    Unforeseen("the sessions of a player");
}

// Other names and values are a miss, since a group reports its change of the counter as an integer
// difference.
void GroupCache::PutMeta(std::string_view name, const protocol::Json& value) {
    if (name != "totalSeconds" || !protocol::AsInt64(value)) {
        Unforeseen(fmt::format("a change of \"{}\"", name));
    }
    Change(_meta, std::string(name), std::optional<protocol::Json>(value));
    _changes |= TOTAL_SECONDS_NODE;
}

void GroupCache::PutPlayer(const PlayerRecord& player) {
    Locked(player.uid);
    Change(_players, player.uid, std::optional<PlayerRecord>(player));
    _changes |= USERS_NODE;
}

void GroupCache::AddContribution(const std::string& uid, std::int64_t contribution,
                                 std::int64_t at) {
    _contributions.push_back({uid, contribution, at});
    _changes |= CONTRIBUTIONS_NODE;
}

std::string GroupCache::AddMessage(const std::string&, const std::string&, std::int64_t) {
    Unforeseen("a new message");
}

void GroupCache::PutSession(const std::string&, const SessionRecord&) {
    Unforeseen("a new session");
}

void GroupCache::PutIdpAccount(const IdpAccount&, const std::string&) {
    Unforeseen("a new account");
}

void GroupCache::DeleteSession(const std::string&) {
    Unforeseen("the end of a session");
}

void GroupCache::RevokePlayer(const std::string&, const std::string&, std::int64_t) {
    Unforeseen("a revocation");
}

void GroupCache::SetBanned(const std::string&, std::optional<std::int64_t>) {
    Unforeseen("a ban");
}

void GroupCache::DeleteSessionsExpiredBy(std::int64_t) {
    Unforeseen("the expired sessions");
}

// Removes nothing here: Answer hides the older rows. The furthest cutoff wins, so 500 followed by
// 300 stays 500.
void GroupCache::DeleteAnswersBefore(std::int64_t at) {
    _cutoff = std::max(_cutoff.value_or(at), at);
}

void GroupCache::PutAnswer(const std::string& uid, const std::string& key,
                           const StoredAnswer& answer, std::int64_t at) {
    Locked(uid);
    GroupRows::AnswerKey answerKey(uid, key);
    // Answer throws when this key was not fetched; a kept answer from before the cutoff may be
    // replaced.
    if (Answer(uid, key)) {
        Unforeseen("an answer stored twice");  // the database refuses it: let it say so
    }
    Change(_answers, answerKey, std::optional<GroupRows::Answer>(GroupRows::Answer{answer, at}));
}

void GroupCache::PutAllowance(const std::string& uid, const AllowanceRecord& allowance) {
    Locked(uid);
    Change(_allowances, uid, std::optional<AllowanceRecord>(allowance));
}

std::optional<AccountRecord> GroupCache::Account(const std::string&, const std::string&) {
    Unforeseen("an account");
}

bool GroupCache::UidInUse(const std::string&) {
    Unforeseen("an account");
}

void GroupCache::PutAccount(const AccountRecord&) {
    Unforeseen("an account");
}

std::optional<CallerRecord> GroupCache::Caller(const std::string&) {
    Unforeseen("a caller");
}

}  // namespace frogjump::server
