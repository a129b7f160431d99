/*
 * Holds a provider's signing keys in memory and renews them over HTTP on one thread. Find answers
 * from the held keys or parks the callback in _waiting, where FetchLoop picks it up after Fetch
 * has replaced the keys or failed. _mutex guards the keys, their expiry, the two flags and the
 * waiting list; it is released during the request and before callbacks run. Whoever sets _fetching
 * must also set _lastAttempt, which the loop reads as the start of the fetch.
 */
#include "server/auth/JwksKeySource.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "protocol/CallError.h"
#include "server/Log.h"
#include "server/auth/HttpGet.h"

namespace frogjump::server {
namespace {

using protocol::Json;

std::string Lowered(std::string text) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The result views the caller's buffer, which must outlive it; text of blanks alone gives an empty
// view.
std::string_view Trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t");
    return first == std::string_view::npos ? "" : text.substr(first, last - first + 1);
}

// A key's member as text: `absent` when the key lacks it, nothing when it is not a string.
std::optional<std::string> TextOf(const Json& jwk, const char* name, std::string absent) {
    auto found = jwk.find(name);
    if (found == jwk.end()) {
        return absent;
    }
    if (!found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

}  // namespace

JwksKeySource::JwksKeySource(std::string url, Now now, std::chrono::seconds fetchTimeout)
    : _url(std::move(url)), _now(std::move(now)), _fetchTimeout(fetchTimeout) {
    // Set before the thread starts, so no lock is needed, and the loop's first wait passes at
    // once. Look-ups arriving before that first fetch ends are parked instead of failing.
    _fetching = true;
    _lastAttempt = _now();
    _fetcher = std::thread([this] { FetchLoop(); });
}

JwksKeySource::~JwksKeySource() {
    {
        // The flag changes under the lock so that the loop cannot miss the wake-up between testing
        // its condition and going to sleep.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _fetchAsked.notify_one();
    _fetcher.join();
    // After the join no other thread of this source touches _waiting. Entries remain when the loop
    // saw _stopping before it began the fetch they asked for.
    for (auto& [keyId, found] : _waiting) {
        found(protocol::CallError(protocol::Status::Unavailable, "the server is stopping"));
    }
}

std::chrono::seconds JwksKeySource::LifetimeOf(const std::string& cacheControl) {
    std::chrono::seconds lifetime = DEFAULT_LIFETIME;
    std::string directives = Lowered(cacheControl);
    // "a,b" gives directives ending at 1 and 3, then start becomes 4 and the loop ends. An empty
    // header passes once with an empty directive and keeps the default.
    for (std::size_t start = 0; start <= directives.size();) {
        std::size_t end = std::min(directives.find(',', start), directives.size());
        std::string_view directive =
            Trimmed(std::string_view(directives).substr(start, end - start));
        start = end + 1;
        constexpr std::string_view MAX_AGE = "max-age=";
        // Returns at once, so it outweighs a max-age before or after it.
        if (directive == "no-store" || directive == "no-cache") {
            return MIN_REFETCH_INTERVAL;
        }
        if (directive.starts_with(MAX_AGE)) {
            long long seconds = 0;
            std::string_view number = directive.substr(MAX_AGE.size());
            auto [rest, error] =
                std::from_chars(number.data(), number.data() + number.size(), seconds);
            // The whole value must be a number: "max-age=90x" leaves the lifetime as it was. One
            // too large for a long long counts as the longest lifetime.
            if (error == std::errc() && rest == number.data() + number.size()) {
                lifetime = std::chrono::seconds(std::min<long long>(seconds, MAX_LIFETIME.count()));
            } else if (error == std::errc::result_out_of_range) {
                lifetime = MAX_LIFETIME;
            }
        }
    }
    // "max-age=3600" stays 3600 seconds, "max-age=10" becomes 60 and "max-age=604800" becomes
    // 86400. With the lower bound, a set never expires before Find may ask for the next fetch.
    return std::clamp(lifetime, std::chrono::seconds(MIN_REFETCH_INTERVAL), MAX_LIFETIME);
}

std::map<std::string, RsaKey> JwksKeySource::SigningKeys(const std::string& body) {
    auto document = protocol::ParseJson(body);
    if (!document || !document->is_object() || !document->contains("keys") ||
        !(*document)["keys"].is_array()) {
        throw std::runtime_error("the answer is not a JSON Web Key Set");
    }
    std::map<std::string, RsaKey> keys;
    for (const Json& jwk : (*document)["keys"]) {
        // A missing `use` or `alg` is taken as suitable, but `kty` and a non-empty `kid` are
        // required, since look-ups go by id. A member that is not a string gives nullopt, which
        // equals none of the texts.
        bool signing = jwk.is_object() && TextOf(jwk, "kty", "") == "RSA" &&
                       TextOf(jwk, "use", "sig") == "sig" &&
                       TextOf(jwk, "alg", "RS256") == "RS256" &&
                       TextOf(jwk, "kid", "").value_or("") != "";
        if (!signing) {
            continue;
        }
        // Caught for each key, so that one unreadable key does not cost the rest of the set. Of
        // two keys with the same id, the first is kept.
        try {
            RsaKey key = RsaKey::FromJwk(jwk);
            keys.emplace(key.KeyId(), key);
        } catch (const std::runtime_error& error) {
            LogLine(fmt::format("skipping the key \"{}\": {}", jwk.value("kid", ""), error.what()));
        }
    }
    return keys;
}

void JwksKeySource::FetchLoop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _fetchAsked.wait(lock, [this] { return _fetching || _stopping; });
        if (_stopping) {
            return;
        }
        Clock::time_point startedAt = *_lastAttempt;
        lock.unlock();
        Fetch(startedAt);
        lock.lock();
        // Cleared in the same locked stretch that empties _waiting: a later Find starts a new
        // round, and no callback is left in a list nobody will answer.
        _fetching = false;
        Waiting waiting = std::exchange(_waiting, {});
        std::vector<KeyLookup> lookups;
        for (const auto& [keyId, found] : waiting) {
            // Answers are worked out under the lock, and callbacks called without it, because one
            // may call Find again and would block on the mutex.
            lookups.push_back(Lookup(keyId));
        }
        lock.unlock();
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            waiting[i].second(std::move(lookups[i]));
        }
        // A fetch asked for while the callbacks ran is not lost, though its notification was: the
        // wait tests _fetching before it sleeps.
        lock.lock();
    }
}

void JwksKeySource::Fetch(Clock::time_point startedAt) {
    std::string outcome;
    LogLevel level = LogLevel::Info;
    try {
        HttpPage page = HttpGet(_url, _fetchTimeout);
        if (page.status != 200) {
            throw std::runtime_error(fmt::format("it answers HTTP {}", page.status));
        }
        // Parsed before the lock is taken, so a bad answer leaves the held keys untouched and
        // look-ups are not held up.
        std::map<std::string, RsaKey> keys = SigningKeys(page.body);
        std::lock_guard lock(_mutex);
        _keys = std::move(keys);
        _everFetched = true;
        // Counted from the start of the request, so the time it took comes off the lifetime.
        _expires = startedAt + LifetimeOf(page.cacheControl);
        outcome = fmt::format("keys from {}: {} signing key(s)", _url, _keys.size());
    } catch (const std::exception& error) {
        // The lock taken in the try block was released on the way here. _expires stays as it was,
        // so an expired set still answers, and Find asks again once the interval has passed.
        std::lock_guard lock(_mutex);
        level = LogLevel::Warning;
        outcome = fmt::format("keys from {} cannot be fetched, keeping the {} held: {}", _url,
                              _keys.size(), error.what());
    }
    LogLine(level, outcome);
}

KeyLookup JwksKeySource::Lookup(const std::string& keyId) const {
    // Without this, a source that never reached its provider would report each key as unknown, and
    // good tokens would be refused for it.
    if (!_everFetched) {
        return protocol::CallError(protocol::Status::Unavailable,
                                   "the keys of the issuer cannot be fetched; try again later");
    }
    auto found = _keys.find(keyId);
    return found == _keys.end() ? std::optional<RsaKey>() : std::optional<RsaKey>(found->second);
}

// A set past its lifetime, or without the key, is fetched again (at most once a minute) and
// the look-up answered once that fetch has ended; while one is under way, the keys held
// answer the look-ups of the keys they hold.
void JwksKeySource::Find(const std::string& keyId, KeyFound found) {
    std::unique_lock lock(_mutex);
    Clock::time_point now = _now();
    bool current = _everFetched && now < _expires && _keys.contains(keyId);
    // After an attempt at 0 s, an unknown id at 59 s is answered from the held keys at once, and
    // at 60 s it causes a fetch. Failed attempts count as well.
    bool mayFetch = !_lastAttempt || now - *_lastAttempt >= MIN_REFETCH_INTERVAL;
    if (!current && !_fetching && mayFetch) {
        _fetching = true;
        _lastAttempt = now;
        _fetchAsked.notify_one();
    }
    if (!current && _fetching) {
        _waiting.emplace_back(keyId, std::move(found));
        return;
    }
    KeyLookup lookup = Lookup(keyId);
    lock.unlock();
    found(std::move(lookup));
}

}  // namespace frogjump::server
