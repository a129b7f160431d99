/*
 * Puts pressure on the sign-in and account endpoints and checks what the server lets through. The
 * first tests use up small allowances and expect 429 with a time to wait; the others send unfit
 * photo addresses and names and look at what is refused, dropped or shortened. The fixture signs
 * ID tokens itself with the key in the server's data folder, so a test can put any name or picture
 * into a token the server accepts.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

#include "server/auth/Jwt.h"
#include "server/auth/RsaKey.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/RawHttp.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

// A test calls Start first, with the limits it needs; until then there is no server or client, and
// the other methods read the server's port.
class SignInAbuseTest : public ::testing::Test {
  protected:
    void Start(const std::vector<std::string>& arguments = {}) {
        _server = std::make_unique<ServerProcess>(_data.Path(), arguments);
        _client = std::make_unique<HttpClient>(_server->Port());
    }

    // An ID token of the development provider for `picture` and `name`, signed with its own key.
    std::string IdToken(const std::string& picture, const std::string& name = "Frog") const {
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // The subject is fixed, so every token made here signs in the same player, "frog-1",
        // whatever name or picture it carries.
        Json claims = {{"iss", "http://127.0.0.1:" + std::to_string(_server->Port()) + "/v1/idp"},
                       {"sub", "frog-1"},
                       {"aud", "frogjump-local"},
                       {"iat", now},
                       {"exp", now + 600},
                       {"name", name},
                       {"picture", picture}};
        return EncodeJwt(RsaKey::LoadOrCreate(_data.Path() / "idp-private-key.pem"), claims);
    }

    // Builds the request as raw text for SendRaw, whose answer gives access to the header fields.
    // Content-Length counts the bytes of the body, so it is taken from the finished JSON.
    std::string SignInRequest(const std::string& idToken) const {
        std::string body = protocol::DumpJson(Json{{"idToken", idToken}});
        return "POST /v1/auth/signInWithIdToken HTTP/1.1\r\nHost: x\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // The folder is declared first so that it outlives the server, which is destroyed before it.
    TempDir _data;
    std::unique_ptr<ServerProcess> _server;
    std::unique_ptr<HttpClient> _client;
};

TEST_F(SignInAbuseTest, SignInsPastTheBurstWaitWith429AndRetryAfter) {
    // Three sign-ins use up the burst and the fourth is refused, although its token is as good as
    // theirs.
    Start({"--sign-in-burst", "3", "--sign-ins-per-minute", "1"});
    std::string token = IdToken("");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SendRaw(_server->Port(), SignInRequest(token)).status, 200u) << i;
    }
    RawAnswer refused = SendRaw(_server->Port(), SignInRequest(token));
    EXPECT_EQ(refused.status, 429u);
    EXPECT_EQ(protocol::ParseJson(refused.body).value()["error"]["status"], "RESOURCE_EXHAUSTED");
    int wait = std::stoi(refused.fields["Retry-After"]);
    // At one sign-in a minute the next is due within 60 s. The exact number depends on how long
    // the requests took, so only the range is checked.
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 60);
    EXPECT_EQ(_client->Get("/v1/health").status, 200u);  // other endpoints are not limited
}

// Junk counts apart from good tokens: the honest players of an address still sign in.
TEST_F(SignInAbuseTest, JunkTokensFromAnAddressKeepNoHonestPlayerFromSigningIn) {
    // The default burst, refilled slowly enough that none comes back while the test runs.
    Start({"--failed-sign-ins-per-minute", "1", "--test-clock"});
    for (int i = 0; i < 60; ++i) {
        HttpAnswer junk =
            _client->Post("/v1/auth/signInWithIdToken", {{"idToken", fmt::format("junk{}", i)}});
        // All 60 are still told that the token is bad. They use up the default allowance, so the
        // next junk token gets 429.
        ASSERT_EQ(junk.status, 401u) << i << ": " << junk.body;
    }
    // A good token succeeds with the junk allowance empty, and again after a junk token has been
    // turned away.
    EXPECT_EQ(_client->Post("/v1/auth/signInWithIdToken", {{"idToken", IdToken("")}}).status, 200u);
    HttpAnswer refused = _client->Post("/v1/auth/signInWithIdToken", {{"idToken", "junk"}});
    EXPECT_EQ(refused.status, 429u);
    // With one refill a minute, an empty allowance means a wait of 60 s, given alike in the header
    // and in the message.
    EXPECT_EQ(refused.retryAfter, "60");
    EXPECT_EQ(refused.body["error"]["message"],
              "too many refused sign-ins from this address; try again in 60 s");
    EXPECT_EQ(_client->Post("/v1/auth/signInWithIdToken", {{"idToken", IdToken("")}}).status, 200u);
    // Sixty seconds at one a minute bring back a single attempt, which the next junk token spends:
    // 401 again, not 429.
    ASSERT_EQ(_client->Post("/v1/test/clock", {{"seconds", 60}}).status, 200u);
    EXPECT_EQ(_client->Post("/v1/auth/signInWithIdToken", {{"idToken", "junk"}}).status, 401u)
        << "a minute later, one more bad token is told what is wrong with it";
}

TEST_F(SignInAbuseTest, AccountsPastTheBurstWaitWith429) {
    Start({"--account-burst", "2", "--accounts-per-minute", "1"});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(_client->Post("/v1/idp/accounts", {{"displayName", "a"}}).status, 200u) << i;
    }
    // The third account exceeds the burst of 2, even though its name is the same as theirs.
    EXPECT_EQ(_client->Post("/v1/idp/accounts", {{"displayName", "a"}}).status, 429u);
}

TEST_F(SignInAbuseTest, OnlyShortHttpPhotoAddressesAreKept) {
    Start();
    // The list covers schemes other than http and https, an address of more than 40 * 1024 = 40960
    // characters, and hosts that are loopback or private, one of them IPv6 with a port.
    for (const std::string& photo :
         {std::string("file:///etc/passwd"), std::string("javascript:alert(1)"),
          "https://example.com/" + std::string(40 * 1024, 'a'), std::string("http://127.0.0.1/a"),
          std::string("http://192.168.1.1/a"), std::string("http://[::1]:8080/a")}) {
        HttpAnswer answer =
            _client->Post("/v1/idp/accounts", {{"displayName", "Frog"}, {"photoUrl", photo}});
        EXPECT_EQ(answer.status, 400u) << photo.substr(0, 30);
    }
    EXPECT_EQ(_client
                  ->Post("/v1/idp/accounts",
                         {{"displayName", "Frog"}, {"photoUrl", "https://example.com/f.png"}})
                  .status,
              200u);

    // A trusted provider's odd picture signs in, but without a photo.
    HttpAnswer signIn =
        _client->Post("/v1/auth/signInWithIdToken", {{"idToken", IdToken("file:///etc/passwd")}});
    ASSERT_EQ(signIn.status, 200u) << signIn.body;
    // Here the picture comes from a signed token and not from the caller's request, so the sign-in
    // is accepted and the picture alone is dropped.
    EXPECT_EQ(signIn.body["photoUrl"], "");
    std::string session = signIn.body["sessionToken"];
    _client->Call("updateBalance", {{"value", 1}, {"testUid", "frog-1"}}, session);
    // The record made by the call above must not bring the picture back. Its path uses the token's
    // subject, which is the player's uid.
    EXPECT_EQ(_client->Get("/v1/db/users/frog-1/avatarUrl").body, "");
}

// The names measured from outside: one of 47,000 characters, and NUL, U+009B (C1) and U+202E
// (a bidi override) inside names. Each is kept short and printable on the player, and so on
// the boards.
TEST_F(SignInAbuseTest, NamesAreKeptShortAndPrintable) {
    Start();
    struct Case {
        std::string name;
        std::string kept;
    };
    // The second name is given its length, 5, because a plain literal would end at the NUL and
    // test only "Fr". Unwanted characters are removed, not replaced, and 47,000 letters are cut to
    // 64.
    const std::vector<Case> cases = {
        {std::string(47'000, 'a'), std::string(64, 'a')},
        {std::string("Fr\0og", 5), "Frog"},
        {"Fr\u009Bog", "Frog"},
        {"\u202Egorf", "gorf"},
    };
    for (const Case& each : cases) {
        // Every name is tried by two routes: straight in a token signed here, and below through an
        // account whose token the provider issues. Both must end in the same kept name.
        HttpAnswer signIn =
            _client->Post("/v1/auth/signInWithIdToken", {{"idToken", IdToken("", each.name)}});
        ASSERT_EQ(signIn.status, 200u) << signIn.body;
        EXPECT_EQ(signIn.body["displayName"], each.kept);

        HttpAnswer account = _client->Post("/v1/idp/accounts", {{"displayName", each.name}});
        ASSERT_EQ(account.status, 200u) << account.body;
        HttpAnswer token = _client->Post(
            "/v1/idp/token",
            {{"refreshToken", account.body["refreshToken"]}, {"audience", "frogjump-local"}});
        HttpAnswer accountSignIn =
            _client->Post("/v1/auth/signInWithIdToken", {{"idToken", token.body["idToken"]}});
        EXPECT_EQ(accountSignIn.body["displayName"], each.kept) << accountSignIn.body;
    }
    // The record is made with the name the account holds, and so is a board row.
    std::string session =
        _client
            ->Post("/v1/auth/signInWithIdToken",
                   {{"idToken", IdToken("", "\u202E" + std::string(47'000, 'a'))}})
            .body["sessionToken"];
    // This call creates the player's record. The name began with U+202E, yet 64 letters are kept,
    // so the removed character does not count towards the limit.
    _client->Call("updateBalance", {{"value", 1}, {"testUid", "frog-1"}}, session);
    EXPECT_EQ(_client->Get("/v1/db/users/frog-1/displayName").body, std::string(64, 'a'));
    HttpAnswer board = _client->Get("/v1/db/users?orderBy=balance&limitToLast=50");
    // A row with a name of 64 letters fits within 200 bytes; one holding the full 47,000 could
    // not.
    EXPECT_LT(board.body.dump().size(), 200u) << board.body;
}

}  // namespace
}  // namespace frogjump::server::testing
