#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Json.h"
#include "server/TreeQuery.h"
#include "server/storage/TreeStore.h"

namespace frogjump::server {

// The value a query reads: the JSON at its path (null when nothing is there), or for an
// ordered query the list of {"key", "value"} children in ascending order of the child.
protocol::Json ReadTree(TreeReader& reader, const TreeQuery& query);
// The same, adding to `rows` the rows read from collections, also when the read is refused as
// too large: what the read cost the storage.
protocol::Json ReadTree(TreeReader& reader, const TreeQuery& query, std::size_t& rows);

// A read costs its client one token of its rate limit, and one more per this many rows.
inline constexpr std::size_t ROWS_PER_READ_TOKEN = 50;
inline std::int64_t ReadCost(std::size_t rows) {
    return 1 + static_cast<std::int64_t>(rows / ROWS_PER_READ_TOKEN);
}

protocol::Json PlayerJson(const PlayerRecord& player);

}  // namespace frogjump::server
