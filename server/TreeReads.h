#pragma once

#include "protocol/Json.h"
#include "server/TreeQuery.h"
#include "server/storage/TreeStore.h"

namespace frogjump::server {

// The value a query reads: the JSON at its path (null when nothing is there), or for an
// ordered query the list of {"key", "value"} children in ascending order of the child.
protocol::Json ReadTree(TreeReader& reader, const TreeQuery& query);

protocol::Json PlayerJson(const PlayerRecord& player);

}  // namespace frogjump::server
