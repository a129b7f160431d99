#pragma once

#include "server/storage/GroupCache.h"
#include "server/storage/KeyRecorder.h"
#include "server/storage/SqlTree.h"

namespace frogjump::server {

// The statements of a group of writes that keep to their players' rows, inside the writer's
// transaction. SQLite has one writer per file, which holds the write lock from the first fetch
// to the commit, so the rows need no locks of their own; each statement is a prepared one run
// in process, so a row costs a statement rather than a round trip.

// Fetches, one row at a time, the rows the recorded writes read, and the counter. Other named
// values are not fetched: a write that reads them goes the slow way.
GroupRows FetchGroupRows(SqlTree& tree, SqlConnection& connection, const KeyRecorder& keys);
// Writes the group's changes: each changed row once, as the last call left it, the counter
// once, and the old answers deleted once.
void WriteGroupChanges(SqlTree& tree, GroupCache& group);

}  // namespace frogjump::server
