/*
 * Checks how a key source fetches a provider's JSON Web Key Set, how long it keeps the keys, and
 * what look-ups get while a fetch is slow or failing. The fixture publishes the public halves of
 * two RSA keys on a loopback server and counts the requests that reach it, which tells an answer
 * from the held keys from a new fetch. A test sets the provider's answer first, then looks keys up
 * and steps `_now` to make time pass. The tests at the end check the parsing of Cache-Control, key
 * sets and single keys without a provider.
 */
#include <gtest/gtest.h>

#include <future>

#include "protocol/CallError.h"
#include "server/auth/JwksKeySource.h"
#include "tests/server/support/CannedHttpServer.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;
using namespace std::chrono_literals;

// Builds the body the provider serves: the keys as an array under "keys".
std::string KeySet(const std::vector<Json>& keys) {
    return Json{{"keys", keys}}.dump();
}

// A provider's key set on a loopback server, and a key source of it on a clock the test steps.
class JwksKeySourceTest : public ::testing::Test {
  protected:
    // Each key has a file of its own in a fresh directory, so two different keys are created.
    JwksKeySourceTest()
        : _first(RsaKey::LoadOrCreate(_keys.Path() / "first.pem")),
          _second(RsaKey::LoadOrCreate(_keys.Path() / "second.pem")) {}

    // Built at the first look-up, so a test can still change `_fetchTimeout` before that; a later
    // change has no effect. The clock reads `_now` through `this`, so each step of the test
    // reaches the source.
    JwksKeySource& Source() {
        if (!_source) {
            _source.emplace(
                _provider.Url("/jwks"), [this] { return _now; }, _fetchTimeout);
        }
        return *_source;
    }

    // The answer to a look-up, which comes once a fetch it waits for has ended; nullopt when
    // none comes in time.
    std::future<KeyLookup> Find(const std::string& keyId) {
        // The promise is shared with the callback, which may run after Find has returned. A
        // promise can't be copied, so the lambda holds a pointer to it, which keeps it alive and
        // leaves the lambda copyable.
        auto promise = std::make_shared<std::promise<KeyLookup>>();
        std::future<KeyLookup> answer = promise->get_future();
        Source().Find(keyId,
                      [promise](KeyLookup lookup) { promise->set_value(std::move(lookup)); });
        return answer;
    }

    // Blocks for at most 20 s of real time, whatever `_now` says. A look-up without an answer
    // becomes a test failure and an Internal error instead of a hang.
    KeyLookup Lookup(const std::string& keyId) {
        std::future<KeyLookup> answer = Find(keyId);
        if (answer.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "no answer for " << keyId;
            return protocol::CallError(protocol::Status::Internal, "no answer");
        }
        return answer.get();
    }

    // An empty result means that the source answered and has no such key. An error also gives
    // nullopt but records a failure, so EXPECT_FALSE(Key(...)) can't pass on a failed look-up.
    // Tests that expect an error use Lookup.
    std::optional<RsaKey> Key(const std::string& keyId) {
        KeyLookup lookup = Lookup(keyId);
        if (auto* error = std::get_if<protocol::CallError>(&lookup)) {
            ADD_FAILURE() << keyId << ": " << error->what();
            return std::nullopt;
        }
        return std::get<std::optional<RsaKey>>(lookup);
    }

    // Waiting for zero seconds asks for the state without taking the value, so get() can still be
    // called later.
    static bool Answered(const std::future<KeyLookup>& answer) {
        return answer.wait_for(0s) == std::future_status::ready;
    }

    // Has to come before the two keys, whose files the constructor puts in it.
    TempDir _keys;
    RsaKey _first;
    RsaKey _second;
    CannedHttpServer _provider;
    // Stands still unless a test adds to it, so ages such as 599 s and 600 s are hit exactly.
    JwksKeySource::Clock::time_point _now{};
    std::chrono::seconds _fetchTimeout = JwksKeySource::FETCH_TIMEOUT;
    // Declared last and so destroyed first, while the provider it fetches from and the `_now` its
    // clock reads still exist.
    std::optional<JwksKeySource> _source;
};

// Of the three published keys one can be used: the second RSA key is marked for encryption and the
// third is an elliptic curve key. Looking up those two gives no key rather than an error. The key
// found was built from public members alone, yet it accepts what `_first` signed and rejects the
// signature of `_second`.
TEST_F(JwksKeySourceTest, FetchedKeyVerifiesWhatItsPrivateHalfSigned) {
    Json encryption = _second.PublicJwk();
    encryption["use"] = "enc";
    Json elliptic = {{"kty", "EC"}, {"kid", "ec-1"}, {"crv", "P-256"}};
    _provider.SetAnswer(200, KeySet({_first.PublicJwk(), encryption, elliptic}));

    std::optional<RsaKey> key = Key(_first.KeyId());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->KeyId(), _first.KeyId());
    EXPECT_TRUE(key->Verify("header.payload", _first.Sign("header.payload")));
    EXPECT_FALSE(key->Verify("header.payload", _second.Sign("header.payload")));
    EXPECT_FALSE(Key(_second.KeyId())) << "a key for encryption does not sign";
    EXPECT_FALSE(Key("ec-1"));
}

TEST_F(JwksKeySourceTest, KeySetIsKeptForItsMaxAgeThenFetchedAgain) {
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}), "public, max-age=600");
    ASSERT_TRUE(Key(_first.KeyId()));
    // One second short of max-age the held set still answers, and the provider has seen one
    // request.
    _now += 599s;
    ASSERT_TRUE(Key(_first.KeyId()));
    EXPECT_EQ(_provider.Requests(), 1);

    _provider.SetAnswer(200, KeySet({_second.PublicJwk()}), "max-age=600");
    // At exactly 600 s the set has expired, so this look-up makes the second request. The new set
    // replaces the old one instead of being added to it, which is why the first key is gone.
    _now += 1s;
    EXPECT_FALSE(Key(_first.KeyId())) << "the withdrawn key is dropped";
    EXPECT_EQ(_provider.Requests(), 2);
    EXPECT_TRUE(Key(_second.KeyId()));
}

TEST_F(JwksKeySourceTest, UnknownKeyIdFetchesAgainAtMostOnceAMinute) {
    // The lifetime of a day keeps the set from expiring during the test, so a second request can
    // come just from the unknown key id.
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}), "max-age=86400");
    ASSERT_TRUE(Key(_first.KeyId()));
    _provider.SetAnswer(200, KeySet({_first.PublicJwk(), _second.PublicJwk()}), "max-age=86400");

    _now += 59s;
    EXPECT_FALSE(Key(_second.KeyId())) << "too soon after the last fetch";
    EXPECT_EQ(_provider.Requests(), 1);
    _now += 1s;
    EXPECT_TRUE(Key(_second.KeyId())) << "the rotated key is picked up";
    EXPECT_EQ(_provider.Requests(), 2);
    // The clock has not moved since the second fetch, so none of these ten ids may start another.
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(Key("made-up-" + std::to_string(i)));
    }
    EXPECT_EQ(_provider.Requests(), 2) << "made-up key ids do not make us hammer the provider";
    EXPECT_TRUE(Key(_first.KeyId()));
}

// While a fetch is under way, the look-ups it may answer wait for it (all for that one fetch),
// and the keys held answer the others at once.
TEST_F(JwksKeySourceTest, LookUpsWaitForTheFetchUnderWayWhileHeldKeysAnswerAtOnce) {
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}), "max-age=86400");
    ASSERT_TRUE(Key(_first.KeyId()));
    _provider.HoldAnswers();
    _provider.SetAnswer(200, KeySet({_first.PublicJwk(), _second.PublicJwk()}), "max-age=86400");
    // A minute after the first fetch an unknown key id may start a new one.
    _now += 60s;

    std::future<KeyLookup> rotated = Find(_second.KeyId());
    // The fetch has to have reached the provider before the next look-ups; otherwise they might
    // run before it is under way, and the test would not show that they wait for it.
    ASSERT_TRUE(_provider.WaitForRequests(2, 10s));
    std::future<KeyLookup> madeUp = Find("made-up");
    EXPECT_TRUE(Key(_first.KeyId())) << "answered from the keys held";
    EXPECT_FALSE(Answered(rotated));
    EXPECT_FALSE(Answered(madeUp));

    _provider.Release();
    ASSERT_EQ(rotated.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(std::get<std::optional<RsaKey>>(rotated.get()));
    ASSERT_EQ(madeUp.wait_for(10s), std::future_status::ready);
    // The made-up id waited as well, since the new set might have held it, and then learns that it
    // does not. Two requests in all, the first load and the shared fetch, show that it started
    // none of its own.
    EXPECT_FALSE(std::get<std::optional<RsaKey>>(madeUp.get()));
    EXPECT_EQ(_provider.Requests(), 2);
}

// A provider that does not answer holds a look-up no longer than the fetch's time limit; the
// keys held are kept.
TEST_F(JwksKeySourceTest, FetchWithoutAnAnswerEndsAtItsDeadline) {
    // Set before the first look-up, which builds the source with it.
    _fetchTimeout = 1s;
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}), "max-age=86400");
    ASSERT_TRUE(Key(_first.KeyId()));
    _provider.HoldAnswers();
    _now += 60s;

    // The look-up ends with "no such key" and not with an error, which Key would report as a
    // failure.
    EXPECT_FALSE(Key(_second.KeyId()));
    EXPECT_TRUE(Key(_first.KeyId()));
    _provider.Release();
}

// Each round lets the 60 s lifetime run out and then fails the fetch in another way: an error
// status, text that is not JSON, "keys" that is no array, and a set that is no object. The key is
// found each time, and 1 + 4 = 5 requests prove that each round really fetched.
TEST_F(JwksKeySourceTest, FailedFetchKeepsTheKeysHeldBefore) {
    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}), "max-age=60");
    ASSERT_TRUE(Key(_first.KeyId()));
    for (auto [status, body] : std::vector<std::pair<unsigned, std::string>>{
             {500, "{}"}, {200, "not json"}, {200, R"({"keys": 5})"}, {200, "[]"}}) {
        _provider.SetAnswer(status, body);
        _now += 60s;
        EXPECT_TRUE(Key(_first.KeyId())) << status << " " << body;
    }
    EXPECT_EQ(_provider.Requests(), 5);
}

TEST_F(JwksKeySourceTest, ProviderUnreachableFromTheStartIsUnavailable) {
    _provider.SetAnswer(503, "{}");
    // Lookup and not Key, because the error is the expected answer here. With no keys held from
    // before, a failed fetch leaves nothing to answer from.
    KeyLookup lookup = Lookup(_first.KeyId());
    auto* error = std::get_if<protocol::CallError>(&lookup);
    ASSERT_TRUE(error) << "a source without keys answered";
    EXPECT_EQ(error->status, protocol::Status::Unavailable);
    // The refusal reaches the caller: the key set's address stays in the log.
    EXPECT_EQ(std::string(error->what()).find(_provider.Url("")), std::string::npos)
        << error->what();

    _provider.SetAnswer(200, KeySet({_first.PublicJwk()}));
    _now += 60s;
    EXPECT_TRUE(Key(_first.KeyId())) << "the provider is back";
}

TEST(JwksLifetimeTest, CacheControlSetsTheLifetimeWithinBounds) {
    struct Case {
        const char* cacheControl;
        std::chrono::seconds lifetime;
    };
    // Directive names match in any case. A missing or unreadable max-age gives the default. A
    // short max-age is raised to the minimum, which no-store and no-cache also give, the latter
    // even beside max-age=600. A year is cut to the maximum, and so is a number too large for 64
    // bits, which must not wrap round or count as unreadable.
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
    // Each of these is a freshly made, valid key with one member turned into an array, so that
    // member alone is the reason to skip it. For "kty" the array even holds the right value, in
    // the wrong type.
    for (const char* member : {"kty", "use", "alg", "kid"}) {
        Json wrong = RsaKey::LoadOrCreate(keys.Path() / (std::string(member) + ".pem")).PublicJwk();
        wrong[member] = Json::array({"RSA"});
        odd.push_back(wrong);
    }
    std::vector<Json> set = odd;
    // The good key comes last, so it is found just if the six odd entries before it are skipped
    // without ending the loop over the set.
    set.push_back(good.PublicJwk());

    std::map<std::string, RsaKey> signing = JwksKeySource::SigningKeys(KeySet(set));
    ASSERT_EQ(signing.size(), 1u);
    EXPECT_EQ(signing.begin()->first, good.KeyId());
    // Skipping is for single entries: when "keys" itself is no array, the whole set is refused.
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
        // "***" is not valid base64url, which "n" and "e" have to be, but it would be a fine
        // string for "kid", so that field gets a number instead. The std::string makes the
        // comparison one of text and not of pointers.
        garbled[field] = field == std::string("kid") ? Json(7) : Json("***");
        EXPECT_THROW(RsaKey::FromJwk(garbled), std::runtime_error) << field;
    }
    // The unchanged key is accepted, so the refusals above come from the one field that was
    // altered.
    EXPECT_EQ(RsaKey::FromJwk(good).KeyId(), good["kid"]);
}

}  // namespace
}  // namespace frogjump::server::testing
