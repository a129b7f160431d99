#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosted/DataSnapshot.h"
#include "platform/hosted/QueryDefinition.h"
#include "platform/hosted/Value.h"

namespace frogjump::platform {

// The JSON tree of the in-memory backend, with the same reading rules as frogjump-server:
// plain reads of any path, ranked reads of /users by balance or contribution and of
// /contributions by contribution, 1 to 1000 children.
class InMemoryTree {
  public:
    const Value& Get(const std::vector<std::string>& segments) const;
    // Stores `value` at the path, making the maps on the way; a null value removes the entry
    // and the maps it leaves empty.
    void Set(const std::vector<std::string>& segments, Value value);
    // A new child key of `collection`: zero-padded, so that key order is insertion order.
    std::string NewKey(const std::string& collection);

    // Throws BackendError (INVALID_ARGUMENT) for a ranking the backend does not offer.
    DataSnapshot Read(const QueryDefinition& query) const;

  private:
    DataSnapshot Ranked(const QueryDefinition& query) const;

    Value _root;
    std::int64_t _lastKey = 0;
};

}  // namespace frogjump::platform
