#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/CallError.h"
#include "server/auth/RsaKey.h"

namespace frogjump::server {

// What a look-up of a key found: the key, nullopt when the issuer has none by that id, or
// why the keys cannot be had at all (UNAVAILABLE).
using KeyLookup = std::variant<std::optional<RsaKey>, protocol::CallError>;
using KeyFound = std::function<void(KeyLookup)>;

// Where the signing keys of a trusted issuer come from. Called from any thread.
class KeySource {
  public:
    virtual ~KeySource() = default;

    // Calls `found` exactly once: at once when the keys held answer, or from another thread
    // when they must be fetched first.
    virtual void Find(const std::string& keyId, KeyFound found) = 0;
};

// Keys known in this process, such as the development provider's own.
class FixedKeys : public KeySource {
  public:
    explicit FixedKeys(std::vector<RsaKey> keys) : _keys(std::move(keys)) {}

    void Find(const std::string& keyId, KeyFound found) override {
        for (const RsaKey& key : _keys) {
            if (key.KeyId() == keyId) {
                found(std::optional<RsaKey>(key));
                return;
            }
        }
        found(std::optional<RsaKey>());
    }

  private:
    std::vector<RsaKey> _keys;
};

}  // namespace frogjump::server
