/*
 * Builds a snapshot from either side: a map value is split into children, or ordered children are
 * gathered into a map.
 */
#include "platform/hosted/DataSnapshot.h"

namespace frogjump::platform {

DataSnapshot::DataSnapshot(std::string key, Value value)
    : _key(std::move(key)), _value(std::move(value)) {
    if (_value.GetKind() == Value::Kind::Map) {
        for (const auto& [childKey, child] : _value.AsMap()) {
            _children.emplace_back(childKey, child);
        }
    }
}

DataSnapshot::DataSnapshot(std::string key, std::vector<DataSnapshot> orderedChildren)
    : _key(std::move(key)), _children(std::move(orderedChildren)) {
    // Without children the value stays default-constructed.
    if (!_children.empty()) {
        Value::Map map;
        for (const DataSnapshot& child : _children) {
            // If a key repeats, the map keeps the first child.
            map.emplace(child.Key(), child.GetValue());
        }
        _value = std::move(map);
    }
}

}  // namespace frogjump::platform
