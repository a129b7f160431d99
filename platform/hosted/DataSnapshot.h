#pragma once

#include <string>
#include <vector>

#include "platform/hosted/Value.h"

namespace frogjump::platform {

// What a read found at a path: its key (the last segment of the path), its value, and for a
// ranked read its children in the order the query delivered them.
class DataSnapshot {
  public:
    DataSnapshot(std::string key, Value value);
    // A ranked read: the value is the map of the children, the order is kept apart.
    DataSnapshot(std::string key, std::vector<DataSnapshot> orderedChildren);

    const std::string& Key() const { return _key; }
    bool Exists() const { return !_value.IsNull(); }
    const Value& GetValue() const { return _value; }
    // In the query's order for a ranked read, otherwise in key order; empty for a value that
    // is not a map.
    const std::vector<DataSnapshot>& Children() const { return _children; }
    std::size_t ChildrenCount() const { return _children.size(); }

    bool operator==(const DataSnapshot&) const = default;

  private:
    std::string _key;
    Value _value;
    std::vector<DataSnapshot> _children;
};

}  // namespace frogjump::platform
