#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/auth/RsaKey.h"

namespace frogjump::server {

// Where the signing keys of a trusted issuer come from. Called from any thread.
class KeySource {
  public:
    virtual ~KeySource() = default;

    // The key with this id; nullopt when the issuer has none by that id. May throw
    // protocol::CallError when the keys cannot be had at all.
    virtual std::optional<RsaKey> Key(const std::string& keyId) = 0;
};

// Keys known in this process, such as the development provider's own.
class FixedKeys : public KeySource {
  public:
    explicit FixedKeys(std::vector<RsaKey> keys) : _keys(std::move(keys)) {}

    std::optional<RsaKey> Key(const std::string& keyId) override {
        for (const RsaKey& key : _keys) {
            if (key.KeyId() == keyId) {
                return key;
            }
        }
        return std::nullopt;
    }

  private:
    std::vector<RsaKey> _keys;
};

}  // namespace frogjump::server
