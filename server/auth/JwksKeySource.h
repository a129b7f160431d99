#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/auth/KeySource.h"

namespace frogjump::server {

// The keys an identity provider publishes as a JSON Web Key Set at a URL. The set is kept as
// long as its Cache-Control allows (within bounds), fetched again when a token names a key id
// it does not hold (the provider rotated its keys), but never more than once a minute, so that
// tokens with made-up key ids cannot make us hammer the provider. A failed fetch keeps the keys
// held before.
class JwksKeySource : public KeySource {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr std::chrono::seconds MIN_REFETCH_INTERVAL{60};
    static constexpr std::chrono::seconds DEFAULT_LIFETIME{5 * 60};
    // Even a set said to last a year is fetched again daily, so that a key the provider has
    // withdrawn stops being accepted.
    static constexpr std::chrono::seconds MAX_LIFETIME{24 * 60 * 60};

    // Fetches the set once now, so that a wrong URL shows in the log at start.
    explicit JwksKeySource(std::string url, Now now = Clock::now);

    std::optional<RsaKey> Key(const std::string& keyId) override;

    // How long a set may be kept by its Cache-Control header, within the bounds above.
    static std::chrono::seconds LifetimeOf(const std::string& cacheControl);
    // The RS256 signing keys of a set's JSON, by key id; keys of other kinds or uses, and keys
    // that cannot be read, are skipped. Throws std::runtime_error for an answer that is not a
    // key set.
    static std::map<std::string, RsaKey> SigningKeys(const std::string& body);

  private:
    // Replaces the keys by the set at the URL; on failure logs why and keeps them.
    void Fetch();

    const std::string _url;
    const Now _now;
    std::mutex _mutex;
    std::map<std::string, RsaKey> _keys;
    bool _everFetched = false;
    std::optional<Clock::time_point> _lastAttempt;
    Clock::time_point _expires;
};

}  // namespace frogjump::server
