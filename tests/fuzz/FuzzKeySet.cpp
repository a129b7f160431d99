// An identity provider's key-set answer: the first line is its Cache-Control header, the rest
// its body. Any answer gives a lifetime within the bounds and either signing keys filed under
// their own ids or a reason it is not a key set.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/auth/JwksKeySource.h"

using frogjump::server::JwksKeySource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view answer(reinterpret_cast<const char*>(data), size);
    std::size_t endOfHeader = std::min(answer.find('\n'), answer.size());
    std::string cacheControl(answer.substr(0, endOfHeader));
    std::string body(answer.substr(std::min(endOfHeader + 1, answer.size())));

    std::chrono::seconds lifetime = JwksKeySource::LifetimeOf(cacheControl);
    if (lifetime < JwksKeySource::MIN_REFETCH_INTERVAL || lifetime > JwksKeySource::MAX_LIFETIME) {
        __builtin_trap();
    }
    try {
        for (const auto& [keyId, key] : JwksKeySource::SigningKeys(body)) {
            if (keyId.empty() || keyId != key.KeyId()) {
                __builtin_trap();
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
