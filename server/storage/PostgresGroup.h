#pragma once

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
// each other. The counter row is only changed by adding, just before the commit, so it is held
// for the commit alone.

// Sends BEGIN and the locks, and fetches the rows the recorded writes read.
GroupRows OpenGroup(PostgresConnection& connection, const KeyRecorder& keys);
// Sends the group's changes; the caller sends the commit. When the group changed the counter,
// its last statement answers the counter's new value.
void SendGroupChanges(PostgresConnection& connection, const GroupCache& group);

// The key of the advisory lock of a player's rows; the same in every process.
std::int32_t PlayerLockKey(const std::string& uid);

}  // namespace frogjump::server
