/*
 * Keeps one issuer's published signing keys in memory and answers lookups by key id. Key decides
 * under _mutex whether to call Fetch, which downloads the set, filters it through SigningKeys and
 * dates its expiry with LifetimeOf. Fetch logs a failure instead of throwing it, so Key uses
 * _everFetched to tell "never had a set" (Unavailable) from "no such key" (nullopt). The lock is
 * held during a download, so other lookups wait for it.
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
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string_view Trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t");
    return first == std::string_view::npos ? "" : text.substr(first, last - first + 1);
}

// A key's member as text: `absent` when the key lacks it, nothing when it is not a string.
std::optional<std::string> TextOf(const Json& jwk, const char* name, std::string absent) {
    // A member of the wrong type must not pass for a missing one: with "use": 5 the result is
    // nothing, which equals no string, so SigningKeys skips the key.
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

JwksKeySource::JwksKeySource(std::string url, Now now)
    : _url(std::move(url)), _now(std::move(now)) {
    std::lock_guard lock(_mutex);
    Fetch();
}

// "public, max-age=600" gives 600 seconds, "max-age=10" is raised to 60, and "max-age=abc" leaves
// the default of 300. A no-store or no-cache wins wherever it stands; otherwise the last readable
// max-age counts.
std::chrono::seconds JwksKeySource::LifetimeOf(const std::string& cacheControl) {
    std::chrono::seconds lifetime = DEFAULT_LIFETIME;
    std::string directives = Lowered(cacheControl);
    for (std::size_t start = 0; start <= directives.size();) {
        std::size_t end = std::min(directives.find(',', start), directives.size());
        std::string_view directive =
            Trimmed(std::string_view(directives).substr(start, end - start));
        start = end + 1;
        constexpr std::string_view MAX_AGE = "max-age=";
        if (directive == "no-store" || directive == "no-cache") {
            return MIN_REFETCH_INTERVAL;
        }
        if (directive.starts_with(MAX_AGE)) {
            long long seconds = 0;
            std::string_view number = directive.substr(MAX_AGE.size());
            auto [rest, error] =
                std::from_chars(number.data(), number.data() + number.size(), seconds);
            // The number must fill the whole value, so "max-age=60s" is ignored.
            if (error == std::errc() && rest == number.data() + number.size()) {
                lifetime = std::chrono::seconds(std::min<long long>(seconds, MAX_LIFETIME.count()));
            } else if (error == std::errc::result_out_of_range) {
                lifetime = MAX_LIFETIME;
            }
        }
    }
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
        // An absent "use" or "alg" counts as fitting, but "kty" and a non-empty "kid" must be
        // there.
        bool signing = jwk.is_object() && TextOf(jwk, "kty", "") == "RSA" &&
                       TextOf(jwk, "use", "sig") == "sig" &&
                       TextOf(jwk, "alg", "RS256") == "RS256" &&
                       TextOf(jwk, "kid", "").value_or("") != "";
        if (!signing) {
            continue;
        }
        try {
            RsaKey key = RsaKey::FromJwk(jwk);
            // When two keys share an id, emplace keeps the first.
            keys.emplace(key.KeyId(), key);
        } catch (const std::runtime_error& error) {
            LogLine(fmt::format("skipping the key \"{}\": {}", jwk.value("kid", ""), error.what()));
        }
    }
    return keys;
}

void JwksKeySource::Fetch() {
    Clock::time_point now = _now();
    // Set before the request, so that a failed attempt also starts the 60-second wait.
    _lastAttempt = now;
    try {
        HttpPage page = HttpGet(_url);
        if (page.status != 200) {
            throw std::runtime_error(fmt::format("it answers HTTP {}", page.status));
        }
        // SigningKeys builds the whole map before the assignment, so a body it rejects leaves the
        // old keys and expiry as they were. A valid set without usable keys does replace them.
        _keys = SigningKeys(page.body);
        _everFetched = true;
        _expires = now + LifetimeOf(page.cacheControl);
        LogLine(fmt::format("keys from {}: {} signing key(s)", _url, _keys.size()));
    } catch (const std::exception& error) {
        LogLine(fmt::format("keys from {} cannot be fetched, keeping the {} held: {}", _url,
                            _keys.size(), error.what()));
    }
}

std::optional<RsaKey> JwksKeySource::Key(const std::string& keyId) {
    std::lock_guard lock(_mutex);
    // Take a set fetched at 0 s and kept for 300 s: an unknown id causes a new fetch from 60 s on
    // but not at 59 s, a held id only from 300 s on.
    bool mayFetch = !_lastAttempt || _now() - *_lastAttempt >= MIN_REFETCH_INTERVAL;
    if (mayFetch && (!_everFetched || _now() >= _expires)) {
        Fetch();
        // One call makes at most one request: a set just fetched is not asked for again when it
        // lacks the id.
        mayFetch = false;
    }
    auto found = _keys.find(keyId);
    if (found == _keys.end() && mayFetch) {
        Fetch();
        found = _keys.find(keyId);
    }
    if (!_everFetched) {
        throw protocol::CallError(protocol::Status::Unavailable,
                                  fmt::format("the keys of the issuer cannot be fetched from {}; "
                                              "try again later",
                                              _url));
    }
    if (found == _keys.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace frogjump::server
