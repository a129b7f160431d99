#include "server/storage/SqliteGroup.h"

namespace frogjump::server {

GroupRows FetchGroupRows(SqlTree& tree, SqlConnection& connection, const KeyRecorder& keys) {
    GroupRows rows;
    rows.locked = keys.Locked();
    rows.meta.emplace("totalSeconds", tree.Meta("totalSeconds"));
    for (const std::string& uid : keys.Players()) {
        rows.players.emplace(uid, tree.Player(uid));
    }
    for (const std::string& uid : keys.Allowances()) {
        rows.allowances.emplace(uid, tree.Allowance(uid));
    }
    for (const std::string& hash : keys.Sessions()) {
        rows.sessions.emplace(hash, tree.Session(hash));
    }
    // With its age, which the group's deletion of old answers is compared with.
    for (const GroupRows::AnswerKey& key : keys.Answers()) {
        auto found = connection.Query(
            "SELECT request_hash, answer, at FROM answers WHERE uid = $1 AND idempotency_key = $2",
            {key.first, key.second});
        std::optional<GroupRows::Answer> answer;
        if (!found.empty()) {
            answer = GroupRows::Answer{{found[0].Text(0), found[0].Text(1)}, found[0].Int(2)};
        }
        rows.answers.emplace(key, std::move(answer));
    }
    return rows;
}

void WriteGroupChanges(SqlTree& tree, GroupCache& group) {
    for (const PlayerRecord& player : group.ChangedPlayers()) {
        tree.PutPlayer(player);
    }
    for (const auto& [uid, allowance] : group.ChangedAllowances()) {
        tree.PutAllowance(uid, allowance);
    }
    // In the calls' order, so that the new keys are too.
    for (const GroupCache::NewContribution& added : group.NewContributions()) {
        tree.AddContribution(added.uid, added.contribution, added.at);
    }
    // Before the new answers, which a repeat of their calls must still find.
    if (auto cutoff = group.AnswersCutoff()) {
        tree.DeleteAnswersBefore(*cutoff);
    }
    for (const auto& [key, answer] : group.NewAnswers()) {
        tree.PutAnswer(key.first, key.second, answer.answer, answer.at);
    }
    if (group.CounterChange()) {
        tree.PutMeta("totalSeconds", *group.Meta("totalSeconds"));
    }
}

}  // namespace frogjump::server
