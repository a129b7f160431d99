/*
 * Checks how signing keys are fetched from a provider, kept and replaced, using a loopback server
 * with set answers and a clock that moves when a test moves it. A test sets the provider's answer,
 * steps the clock and asks the source for a key id; the provider's request count then shows
 * whether that question caused a fetch. The later tests need no provider: they pass header text,
 * key sets and single keys straight to the parsing functions.
 */
#include <gtest/gtest.h>

#include "protocol/CallError.h"
#include "server/auth/JwksKeySource.h"
#include "tests/server/support/CannedHttpServer.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;
using namespace std::chrono_literals;

std::string KeySet(const std::vector<Json>& keys) {
    return Json{{"keys", keys}}.dump();
}

// A provider's key set on a loopback server, and a key source of it on a clock the test steps.
class JwksKeySourceTest : public ::testing::Test {
  protected:
    JwksKeySourceTest()
        : _first(RsaKey::LoadOrCreate(_keys.Path() / "first.pem")),
          _second(RsaKey::LoadOrCreate(_keys.Path() / "second.pem")) {}

    // Made at the first call and kept for the rest of the test, so that the keys it holds and its
    // sense of when it last fetched carry over between questions. The clock function reads _now
    // anew at each call, so stepping _now is enough to move time.
    JwksKeySource& Source() {
        if (!_source) {
            _source.emplace(_provider.Url("/jwks"), [this] { return _now; });
        }
        return *_source;
    }

    // Declared before the two keys, because members are initialised in the order of their
    // declaration and both keys are loaded from this directory.
    TempDir _keys;
    RsaKey _first;
    RsaKey _second;
    CannedHttpServer _provider;
    JwksKeySource::Clock::time_point _now{};
    std::optional<JwksKeySource> _source;
};

TEST_F(JwksKeySourceTest, FetchedKeyVerifiesWhatItsPrivateHalfSigned) {
    // The second key is a sound RSA key marked for encryption, and the third is of another kind.
    // Both are published beside the first, so a missing answer for them comes from filtering, not
    // from a failed fetch.
    Json encryption = _second.PublicJwk();
    encryption["use"] = "enc";
    Json elliptic = {{"kty", "EC"}, {"kid", "ec-1"}, {"crv", "P-256"}};
    _provider.SetAnswer(200, KeySet({_first.PublicJwk(), encryption, elliptic}));

    std::optional<RsaKey> key = Source().Key(_first.KeyId());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->KeyId(), _first.KeyId());
    EXPECT_TRUE(key->Verify("header.payload", _first.Sign("header.payload")));
    EXPECT_FALSE(key->Verify("header.payload", _second.Sign("header.payload")));
    EXPECT_FALSE(Source().Key(_second.KeyId())) << "a key for encryption does not sign";
    EXPECT_FALSE(Source().Key("ec-1"));
}

TEST_F(JwksKeySourceTest, KeySetIsKeptForItsMaxAgeThenFetchedAgain) {
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}), "public, max-age=600");
    ASSERT_TRUE(Source().Key(_first.KeyId()));
    // At 599 of 600 seconds the held set still answers and the count stays at 1. One more second
    // reaches the limit exactly, and the set is fetched again.
    _now += 599s;
    ASSERT_TRUE(Source().Key(_first.KeyId()));
    EXPECT_EQ(_provider.Requests(), 1);

    // The new set replaces the old one instead of being added to it, so the first key must be
    // gone.
    _provider.SetAnswer(200, KeySet({_second.PublicJwk()}), "max-age=600");
    _now += 1s;
    EXPECT_FALSE(Source().Key(_first.KeyId())) << "the withdrawn key is dropped";
    EXPECT_EQ(_provider.Requests(), 2);
    EXPECT_TRUE(Source().Key(_second.KeyId()));
}

TEST_F(JwksKeySourceTest, UnknownKeyIdFetchesAgainAtMostOnceAMinute) {
    // The set is good for a day, so a second fetch within this test can come from the unknown key
    // id alone, not from expiry.
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}), "max-age=86400");
    ASSERT_TRUE(Source().Key(_first.KeyId()));
    _provider.SetAnswer(200, KeySet({_first.PublicJwk(), _second.PublicJwk()}), "max-age=86400");

    _now += 59s;
    EXPECT_FALSE(Source().Key(_second.KeyId())) << "too soon after the last fetch";
    EXPECT_EQ(_provider.Requests(), 1);
    _now += 1s;
    EXPECT_TRUE(Source().Key(_second.KeyId())) << "the rotated key is picked up";
    EXPECT_EQ(_provider.Requests(), 2);
    // The clock stands still here, so all ten unknown ids fall within the minute after the second
    // fetch and are answered from the held set.
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(Source().Key("made-up-" + std::to_string(i)));
    }
    EXPECT_EQ(_provider.Requests(), 2) << "made-up key ids do not make us hammer the provider";
    EXPECT_TRUE(Source().Key(_first.KeyId()));
}

TEST_F(JwksKeySourceTest, FailedFetchKeepsTheKeysHeldBefore) {
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}), "max-age=60");
    ASSERT_TRUE(Source().Key(_first.KeyId()));
    // Four ways to fail: an error status, a body that is not JSON, a "keys" member that is not an
    // array, and a top level that is not an object. Each 60-second step lets the held set expire,
    // so the final count of 5 is the first fetch plus four failed ones.
    for (auto [status, body] : std::vector<std::pair<unsigned, std::string>>{
             {500, "{}"}, {200, "not json"}, {200, R"({"keys": 5})"}, {200, "[]"}}) {
        _provider.SetAnswer(status, body);
        _now += 60s;
        EXPECT_TRUE(Source().Key(_first.KeyId())) << status << " " << body;
    }
    EXPECT_EQ(_provider.Requests(), 5);
}

TEST_F(JwksKeySourceTest, ProviderUnreachableFromTheStartIsUnavailable) {
    _provider.SetAnswer(503, "{}");
    // With no earlier keys to fall back on, the failure reaches the caller as an exception whose
    // text names the provider's address. The test catches it by hand to look at both.
    try {
        Source().Key(_first.KeyId());
        FAIL() << "a source without keys answered";
    } catch (const protocol::CallError& error) {
        EXPECT_EQ(error.status, protocol::Status::Unavailable);
        EXPECT_NE(std::string(error.what()).find(_provider.Url("/jwks")), std::string::npos);
    }
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}));
    // The same source recovers by itself: a minute later it fetches again and finds the key.
    _now += 60s;
    EXPECT_TRUE(Source().Key(_first.KeyId())) << "the provider is back";
}

TEST(JwksLifetimeTest, CacheControlSetsTheLifetimeWithinBounds) {
    struct Case {
        const char* cacheControl;
        std::chrono::seconds lifetime;
    };
    // The directive's name matches in any letter case and may stand among others. A missing or
    // unreadable age gives the default, while one too large for 64 bits counts as very long and is
    // capped. An age of 5 is raised to the minimum, and no-cache gives the minimum even beside
    // max-age=600.
    const std::vector<Case> cases = {
        {"max-age=600", 600s},
        {"public, max-age=21600, must-revalidate, no-transform", 21600s},
        {"Max-Age=120", 120s},
        {"", JwksKeySource::DEFAULT_LIFETIME},
        {"max-age=soon", JwksKeySource::DEFAULT_LIFETIME},
        {"max-age=5", JwksKeySource::MIN_REFETCH_INTERVAL},
        {"no-store", JwksKeySource::MIN_REFETCH_INTERVAL},
        {"max-age=600, no-cache", JwksKeySource::MIN_REFETCH_INTERVAL},
        {"max-age=31536000", JwksKeySource::MAX_LIFETIME},
        {"max-age=99999999999999999999999", JwksKeySource::MAX_LIFETIME},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(JwksKeySource::LifetimeOf(each.cacheControl), each.lifetime) << each.cacheControl;
    }
}

// One odd key in a provider's set must not cost the others: it is skipped like a key of
// another kind.
TEST(JwksSigningKeysTest, KeysWithMembersOfTheWrongTypeAreSkipped) {
    TempDir keys;
    RsaKey good = RsaKey::LoadOrCreate(keys.Path() / "key.pem");
    std::vector<Json> odd = {Json(5), Json{{"kty", 1}}};
    // Each of these starts as a valid key with a file of its own and has one member turned into an
    // array, so that member alone is the reason to skip it.
    for (const char* member : {"kty", "use", "alg", "kid"}) {
        Json wrong = RsaKey::LoadOrCreate(keys.Path() / (std::string(member) + ".pem")).PublicJwk();
        wrong[member] = Json::array({"RSA"});
        odd.push_back(wrong);
    }
    std::vector<Json> set = odd;
    // The good key goes last, so the reader has to get past all six odd ones to reach it.
    set.push_back(good.PublicJwk());

    std::map<std::string, RsaKey> signing = JwksKeySource::SigningKeys(KeySet(set));
    ASSERT_EQ(signing.size(), 1u);
    EXPECT_EQ(signing.begin()->first, good.KeyId());
    // Unlike one odd key, a "keys" member that is not an array fails the whole set.
    EXPECT_THROW(JwksKeySource::SigningKeys("{\"keys\": {}}"), std::runtime_error);
}

TEST(RsaKeyTest, MalformedJwksAreRefused) {
    TempDir keys;
    Json good = RsaKey::LoadOrCreate(keys.Path() / "key.pem").PublicJwk();
    for (const char* field : {"n", "e", "kid"}) {
        Json missing = good;
        missing.erase(field);
        EXPECT_THROW(RsaKey::FromJwk(missing), std::runtime_error) << field;
        Json garbled = good;
        // The modulus and exponent get text that is not base64url. A key id may be any string, so
        // it takes a number to make it wrong.
        garbled[field] = field == std::string("kid") ? Json(7) : Json("***");
        EXPECT_THROW(RsaKey::FromJwk(garbled), std::runtime_error) << field;
    }
    // The unaltered key is accepted, which shows that the refusals above came from the changes.
    EXPECT_EQ(RsaKey::FromJwk(good).KeyId(), good["kid"]);
}

}  // namespace
}  // namespace frogjump::server::testing
