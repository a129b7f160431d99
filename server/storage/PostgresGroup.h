#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "server/storage/GroupCache.h"
#include "server/storage/KeyRecorder.h"
#include "server/storage/PostgresConnection.h"

namespace frogjump::server {

// The statements of a group of writes that keep to their players' rows, in two exchanges:
// the first opens the transaction, takes the locks and fetches every row the writes will read;
// the second carries all their changes and the commit.
//
// Such groups of several processes run at the same time: each holds the shared side of the
// write lock and the locks of its players, taken in one order so that no two groups wait for
// each other. The counter is only changed by adding to the part of it that belongs to the
// group's connection, so that no group waits for another's commit.

// Sends BEGIN and the locks, and fetches the rows the recorded writes read. `meanwhile`, when
// given, runs once they are sent, before their answers are read; when it returns false, the
// group was rolled back meanwhile, and the answer is nullopt.
std::optional<GroupRows> OpenGroup(PostgresConnection& connection, const KeyRecorder& keys,
                                   const std::function<bool()>& meanwhile = {});
// Sends the group's changes; the caller sends the commit.
void SendGroupChanges(PostgresConnection& connection, const GroupCache& group);

// The key of the advisory lock of a player's rows; the same in every process.
std::int32_t PlayerLockKey(const std::string& uid);

}  // namespace frogjump::server
