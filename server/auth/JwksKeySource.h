#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/auth/KeySource.h"

namespace frogjump::server {

// The keys an identity provider publishes as a JSON Web Key Set at a URL. The set is kept as
// long as its Cache-Control allows (within bounds), fetched again when a token names a key id
// it does not hold (the provider rotated its keys), but never more than once a minute, so that
// tokens with made-up key ids cannot make us hammer the provider. A failed fetch keeps the keys
// held before.
//
// Fetches run one at a time on a thread of the source's own, never on the caller's: a look-up
// that needs one waits for it without holding a thread, and is answered when it ends, which
// FETCH_TIMEOUT bounds. Meanwhile the keys held answer the look-ups they can.
class JwksKeySource : public KeySource {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr std::chrono::seconds MIN_REFETCH_INTERVAL{60};
    static constexpr std::chrono::seconds DEFAULT_LIFETIME{5 * 60};
    // Even a set said to last a year is fetched again daily, so that a key the provider has
    // withdrawn stops being accepted.
    static constexpr std::chrono::seconds MAX_LIFETIME{24 * 60 * 60};
    // The longest a look-up waits for a fetch.
    static constexpr std::chrono::seconds FETCH_TIMEOUT{10};

    // Starts fetching the set at once, so that a wrong URL shows in the log at start.
    explicit JwksKeySource(std::string url, Now now = Clock::now,
                           std::chrono::seconds fetchTimeout = FETCH_TIMEOUT);
    // Waits for a fetch under way; the look-ups still waiting are answered UNAVAILABLE.
    ~JwksKeySource() override;
    JwksKeySource(const JwksKeySource&) = delete;
    JwksKeySource& operator=(const JwksKeySource&) = delete;

    void Find(const std::string& keyId, KeyFound found) override;

    // How long a set may be kept by its Cache-Control header, within the bounds above.
    static std::chrono::seconds LifetimeOf(const std::string& cacheControl);
    // The RS256 signing keys of a set's JSON, by key id; keys of other kinds or uses, and keys
    // that cannot be read, are skipped. Throws std::runtime_error for an answer that is not a
    // key set.
    static std::map<std::string, RsaKey> SigningKeys(const std::string& body);

  private:
    using Waiting = std::vector<std::pair<std::string, KeyFound>>;

    // Fetches whenever a look-up asks for it, until the source is destroyed.
    void FetchLoop();
    // Replaces the keys by the set at the URL; on failure logs why and keeps them. Called
    // without the lock.
    void Fetch(Clock::time_point startedAt);
    // What the keys held say of `keyId`. Called with the lock held.
    KeyLookup Lookup(const std::string& keyId) const;

    const std::string _url;
    const Now _now;
    const std::chrono::seconds _fetchTimeout;
    std::mutex _mutex;
    std::condition_variable _fetchAsked;
    std::map<std::string, RsaKey> _keys;
    bool _everFetched = false;
    std::optional<Clock::time_point> _lastAttempt;
    Clock::time_point _expires;
    bool _fetching = false;
    bool _stopping = false;
    Waiting _waiting;  // for the fetch under way
    std::thread _fetcher;
};

}  // namespace frogjump::server
