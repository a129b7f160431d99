/*
 * Drives the sign-in endpoint over HTTP and checks which ID tokens it accepts and what it says
 * when it refuses one. The fixture loads the dev provider's private key from the server's data
 * folder, so a test can sign any claims as the provider would. Claims() gives a set that is
 * accepted as it stands; a test changes one thing in it, encodes it with EncodeJwt or by hand, and
 * posts it through SignIn(). Because the unchanged set is accepted, a refusal can be put down to
 * that one change.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "server/auth/Encoding.h"
#include "server/auth/Jwt.h"
#include "server/auth/RsaKey.h"
#include "tests/server/ServerFixture.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

// Whole seconds since the Unix epoch, the unit JWT uses for iat and exp.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Joins the three parts by hand instead of through EncodeJwt, so that the header can name any
// algorithm and the signature can be any bytes.
std::string UnsignedToken(const Json& header, const Json& claims, const std::string& signature) {
    return Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump()) + "." +
           Base64UrlEncode(signature);
}

class SignInTest : public ServerFixture {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // This must be the key the server publishes, or the well-signed tokens below would be
        // refused too; KeysArePublishedAndRefreshTokensChecked compares the two key ids.
        _key.emplace(RsaKey::LoadOrCreate(_data.Path() / "idp-private-key.pem"));
    }

    // The issuer contains the port the server listens on, so this works only once the server is
    // up. With Now() at 1000, iat is 1000 and exp 1600.
    Json Claims() const {
        return {{"iss", "http://127.0.0.1:" + std::to_string(_server->Port()) + "/v1/idp"},
                {"sub", "frog-1"},
                {"aud", "frogjump-local"},
                {"iat", Now()},
                {"exp", Now() + 600},
                {"name", "Frog"},
                {"picture", "https://avatars.example.com/frog.png"}};
    }

    HttpAnswer SignIn(const std::string& idToken) {
        return _client->Post("/v1/auth/signInWithIdToken", {{"idToken", idToken}});
    }

    std::optional<RsaKey> _key;
};

TEST_F(SignInTest, TokenOfTheDevProviderSignsIn) {
    HttpAnswer account = _client->Post("/v1/idp/accounts", {{"displayName", "Frog"}});
    // The ID token is issued for the audience named here, which has to be the one the sign-in
    // accepts.
    HttpAnswer token = _client->Post(
        "/v1/idp/token",
        {{"refreshToken", account.body["refreshToken"]}, {"audience", "frogjump-local"}});
    HttpAnswer answer = SignIn(token.body["idToken"]);

    ASSERT_EQ(answer.status, 200u) << answer.body;
    EXPECT_EQ(answer.body["uid"], account.body["userId"]);
    EXPECT_EQ(answer.body["displayName"], "Frog");
    EXPECT_EQ(answer.body["photoUrl"], "");
    EXPECT_TRUE(answer.body["sessionToken"].is_string());
    EXPECT_GT(answer.body["expiresIn"].get<std::int64_t>(), 0);
}

TEST_F(SignInTest, AudienceListHoldingTheClientIsAccepted) {
    Json claims = Claims();
    // Two plain strings in braces make a JSON array, not an object, so aud is a list here.
    claims["aud"] = {"other-app", "frogjump-local"};
    EXPECT_EQ(SignIn(EncodeJwt(*_key, claims)).status, 200u);
}

TEST_F(SignInTest, KeysArePublishedAndRefreshTokensChecked) {
    Json jwks = _client->Get("/v1/idp/jwks").body;
    ASSERT_EQ(jwks["keys"].size(), 1u);
    EXPECT_EQ(jwks["keys"][0]["kid"], _key->KeyId());
    EXPECT_EQ(jwks["keys"][0]["kty"], "RSA");
    HttpAnswer answer = _client->Post(
        "/v1/idp/token", {{"refreshToken", "made-up"}, {"audience", "frogjump-local"}});
    EXPECT_EQ(answer.status, 401u);
}

TEST_F(SignInTest, PrivateKeyIsReadableByTheOwnerOnly) {
    auto perms = std::filesystem::status(_data.Path() / "idp-private-key.pem").permissions();
    // Masks out the owner's bits: 0600 leaves nothing, while 0644 would leave 0044 and fail.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

struct BadToken {
    const char* what;
    // The claims come by value, so a case can edit its copy without spoiling the next one's.
    std::function<std::string(const RsaKey& key, const RsaKey& foreign, Json claims)> make;
    const char* messagePart;
};

TEST_F(SignInTest, BadTokensAreUnauthenticatedAndSayWhy) {
    TempDir elsewhere;
    // The folder is new, so this makes a second key, whose id the server does not know.
    RsaKey foreign = RsaKey::LoadOrCreate(elsewhere.Path() / "key.pem");
    const std::vector<BadToken> tokens = {
        {"unsigned",
         [](auto&, auto&, Json claims) {
             return UnsignedToken({{"alg", "none"}, {"typ", "JWT"}}, claims, "");
         },
         "unsigned"},
        {"symmetric algorithm",
         [](const RsaKey& key, auto&, Json claims) {
             return UnsignedToken({{"alg", "HS256"}, {"kid", key.KeyId()}}, claims, "mac");
         },
         "HS256"},
        {"signed by another key under our key id",
         [](const RsaKey& key, const RsaKey& foreign, Json claims) {
             // Built by hand because the header must carry our key id while the foreign key signs;
             // EncodeJwt with the foreign key gives the "unknown key id" case instead.
             std::string input =
                 Base64UrlEncode(Json{{"alg", "RS256"}, {"kid", key.KeyId()}}.dump()) + "." +
                 Base64UrlEncode(claims.dump());
             return input + "." + Base64UrlEncode(foreign.Sign(input));
         },
         "signature"},
        {"tampered claims",
         [](const RsaKey& key, auto&, Json claims) {
             std::string token = EncodeJwt(key, claims);
             claims["sub"] = "someone-else";
             auto first = token.find('.');
             auto second = token.find('.', first + 1);
             // Swaps only the middle part. In "hhh.ccc.sss" the dots are at 3 and 7, so "hhh." and
             // ".sss" are kept and the signature no longer fits the claims.
             return token.substr(0, first + 1) + Base64UrlEncode(claims.dump()) +
                    token.substr(second);
         },
         "signature"},
        {"unknown key id",
         [](auto&, const RsaKey& foreign, Json claims) { return EncodeJwt(foreign, claims); },
         "key id"},
        {"foreign issuer",
         [](const RsaKey& key, auto&, Json claims) {
             claims["iss"] = "https://accounts.example";
             return EncodeJwt(key, claims);
         },
         "issuer"},
        {"foreign audience",
         [](const RsaKey& key, auto&, Json claims) {
             claims["aud"] = "other-app";
             return EncodeJwt(key, claims);
         },
         "not meant"},
        {"expired",
         [](const RsaKey& key, auto&, Json claims) {
             claims["exp"] = Now() - 3600;
             return EncodeJwt(key, claims);
         },
         "expired"},
        {"issued in the future",
         [](const RsaKey& key, auto&, Json claims) {
             claims["iat"] = Now() + 3600;
             return EncodeJwt(key, claims);
         },
         "future"},
        {"issued at the end of time",
         [](const RsaKey& key, auto&, Json claims) {
             // Adding even one second to this value would overflow, so the check has to reject it
             // by comparison alone.
             claims["iat"] = std::numeric_limits<std::int64_t>::max();
             return EncodeJwt(key, claims);
         },
         "future"},
        {"expired at the beginning of time",
         [](const RsaKey& key, auto&, Json claims) {
             claims["exp"] = std::numeric_limits<std::int64_t>::min();
             return EncodeJwt(key, claims);
         },
         "expired"},
        {"no expiry",
         [](const RsaKey& key, auto&, Json claims) {
             claims.erase("exp");
             return EncodeJwt(key, claims);
         },
         "exp"},
        {"not a JWT", [](auto&, auto&, Json) { return std::string("abc.def"); }, "three parts"},
    };
    // Each token is made just before it is sent, from fresh claims. The checks do not stop the
    // loop, and the case's name tells which one failed.
    for (const BadToken& bad : tokens) {
        HttpAnswer answer = SignIn(bad.make(*_key, foreign, Claims()));
        EXPECT_EQ(answer.status, 401u) << bad.what;
        EXPECT_EQ(answer.body["error"]["status"], "UNAUTHENTICATED") << bad.what;
        EXPECT_NE(answer.body["error"]["message"].get<std::string>().find(bad.messagePart),
                  std::string::npos)
            << bad.what << ": " << answer.body;
    }
    EXPECT_EQ(SignIn(EncodeJwt(*_key, Claims())).status, 200u);  // the same claims, well signed
}

// Times at the ends of 64 bits are compared, not added to: the server answers and lives on.
TEST_F(SignInTest, TimesAtTheEndsOf64BitsAreJudgedWithoutOverflow) {
    Json claims = Claims();
    // Both ends lie on the valid side: issued at the earliest second there is and expiring at the
    // last.
    claims["exp"] = std::numeric_limits<std::int64_t>::max();
    claims["iat"] = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(SignIn(EncodeJwt(*_key, claims)).status, 200u);
    EXPECT_EQ(_client->Get("/v1/health").status, 200u);
}

}  // namespace
}  // namespace frogjump::server::testing
