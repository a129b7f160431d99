/*
 * Starts server processes that accept ID tokens of outside issuers and checks over HTTP who may
 * sign in, under which uid, and what happens while an issuer's keys are late or cannot be fetched.
 * The fixtures start the issuers first, because the server under test takes their addresses as
 * arguments. Tokens come either from an issuer's own endpoints or are signed here with a key read
 * from the issuer's data directory, which lets a test choose any claims. A session token from the
 * sign-in then authorises the calls that change a player's record.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <future>

#include "server/auth/Jwt.h"
#include "server/auth/RsaKey.h"
#include "tests/server/support/CannedHttpServer.h"
#include "tests/server/support/HttpClient.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TempDir.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;
using namespace std::chrono_literals;

// Serves both as the servers' --audience argument and as the tokens' "aud" claim; a token made for
// any other audience is refused.
constexpr const char* CLIENT_ID = "frogjump-outside";

std::string Origin(const ServerProcess& server) {
    return "http://127.0.0.1:" + std::to_string(server.Port());
}

// Whole seconds since the epoch, the form in which a JWT carries "iat" and "exp".
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One server's development provider is the outside issuer of a second server that has no
// provider of its own; a third server's provider is trusted by nobody.
class TrustedIssuerTest : public ::testing::Test {
  protected:
    // Issuer(_issuer) reads a port, so _issuer has to be running before the arguments of _server
    // are built. The third server is named in no argument, which is what makes it a stranger.
    TrustedIssuerTest()
        : _issuer(_issuerData.Path()),
          _server(_serverData.Path(),
                  {"--no-dev-idp", "--trust-issuer", Issuer(_issuer), "--jwks-url",
                   Issuer(_issuer) + "/jwks", "--audience", CLIENT_ID}),
          _stranger(_strangerData.Path()),
          _client(_server.Port()) {}

    static std::string Issuer(const ServerProcess& server) { return Origin(server) + "/v1/idp"; }

    // {"userId", "idToken"} of a new account at `provider`'s development identity provider.
    static Json AccountToken(const ServerProcess& provider, const std::string& audience) {
        // A token takes two calls: the new account's answer holds a refresh token, which the
        // second call exchanges for an ID token meant for `audience`. at() throws when a field is
        // missing, so a failed call ends the test here and not later with an empty token.
        HttpClient client(provider.Port());
        HttpAnswer account = client.Post("/v1/idp/accounts", {{"displayName", "Frog"}});
        HttpAnswer token = client.Post(
            "/v1/idp/token",
            {{"refreshToken", account.body.at("refreshToken")}, {"audience", audience}});
        return {{"userId", account.body.at("userId")}, {"idToken", token.body.at("idToken")}};
    }

    // Leaves the status to the caller, since the tests send both tokens to be accepted and tokens
    // to be refused.
    HttpAnswer SignIn(const std::string& idToken) {
        return _client.Post("/v1/auth/signInWithIdToken", {{"idToken", idToken}});
    }

    // Members are built in this order and destroyed in reverse: the directories exist before the
    // servers that use them and outlast them, and _issuer is up before _server. Reordering these
    // lines changes the start order, whatever the initializer list says.
    TempDir _issuerData, _serverData, _strangerData;
    ServerProcess _issuer;
    ServerProcess _server;
    ServerProcess _stranger;
    HttpClient _client;
};

TEST_F(TrustedIssuerTest, TokenOfTheOutsideIssuerSignsInAndPlays) {
    Json account = AccountToken(_issuer, CLIENT_ID);
    HttpAnswer answer = SignIn(account["idToken"]);

    // Fatal, because the rest of the test needs the uid and session token of this answer.
    ASSERT_EQ(answer.status, 200u) << answer.body;
    std::string uid = answer.body["uid"];
    // The subject of this server's only trusted issuer becomes the uid unchanged.
    EXPECT_EQ(uid, account["userId"]);
    EXPECT_EQ(answer.body["displayName"], "Frog");
    HttpAnswer call = _client.Call("updateBalance", {{"value", 9}, {"testUid", uid}},
                                   answer.body["sessionToken"]);
    EXPECT_EQ(call.body, (Json{{"result", 9}}));
    // The output shows that the key set came from the address given with --jwks-url and held
    // exactly one signing key.
    EXPECT_NE(_server.Output().find("keys from " + Issuer(_issuer) + "/jwks: 1 signing key"),
              std::string::npos)
        << _server.Output();
}

TEST_F(TrustedIssuerTest, TokensTheIssuerDidNotSignForUsAreRefused) {
    RsaKey strangerKey = RsaKey::LoadOrCreate(_strangerData.Path() / "idp-private-key.pem");
    // Issuer, audience and the lifetime of 600 seconds are all in order here, so the signing key
    // is the only thing that can get this token refused.
    Json claimsOfTheIssuer = {{"iss", Issuer(_issuer)}, {"sub", "frog-1"},    {"aud", CLIENT_ID},
                              {"iat", Now()},           {"exp", Now() + 600}, {"name", "Frog"}};
    struct Refused {
        const char* what;
        std::string idToken;
        const char* messagePart;
    };
    // Each token fails for a different reason: the first names an issuer the server was not told
    // of, the second has the right issuer but a key missing from its key set, and the third is
    // properly signed but made for "frogjump-local". All of them give 401, so only the message
    // part tells whether the intended check refused the token.
    const std::vector<Refused> refusals = {
        {"a token of the third server", AccountToken(_stranger, CLIENT_ID)["idToken"],
         "not trusted"},
        {"the issuer's name signed with the third server's key",
         EncodeJwt(strangerKey, claimsOfTheIssuer), "key id"},
        {"a token of the issuer for another client",
         AccountToken(_issuer, "frogjump-local")["idToken"], "not meant"},
    };
    for (const Refused& refused : refusals) {
        HttpAnswer answer = SignIn(refused.idToken);
        EXPECT_EQ(answer.status, 401u) << refused.what;
        EXPECT_NE(answer.body["error"]["message"].get<std::string>().find(refused.messagePart),
                  std::string::npos)
            << refused.what << ": " << answer.body;
    }
}

TEST_F(TrustedIssuerTest, ServerWithoutItsOwnProviderHasNoProviderEndpoints) {
    // The same paths answer on _issuer, which runs without --no-dev-idp; here the flag removes
    // them.
    EXPECT_EQ(_client.Post("/v1/idp/accounts", {{"displayName", "Frog"}}).status, 404u);
    EXPECT_EQ(_client.Get("/v1/idp/jwks").status, 404u);
}

// Two outside issuers, each another server's development provider, trusted by a third server;
// tokens are made with each issuer's own key, so that they can name any subject.
class TwoIssuersTest : public ::testing::Test {
  protected:
    // Each --trust-issuer is followed by its own --jwks-url and --audience. The order of the two
    // groups matters to the tests: subjects of the issuer named first keep their uids, those of
    // the second do not.
    TwoIssuersTest()
        : _first(_firstData.Path()),
          _second(_secondData.Path()),
          _server(_serverData.Path(), {"--no-dev-idp", "--trust-issuer", Issuer(_first),
                                       "--jwks-url", Issuer(_first) + "/jwks", "--audience",
                                       CLIENT_ID, "--trust-issuer", Issuer(_second), "--jwks-url",
                                       Issuer(_second) + "/jwks", "--audience", CLIENT_ID}),
          _client(_server.Port()) {}

    static std::string Issuer(const ServerProcess& server) { return Origin(server) + "/v1/idp"; }

    // {"uid", "sessionToken"} of `subject` signed in with a token of `issuer`.
    Json SignInAs(const ServerProcess& issuer, const TempDir& issuerData,
                  const std::string& subject) {
        // This is the key behind the issuer's published key set, so the server accepts the token
        // although the issuer never made it. The issuer's endpoints choose the user id themselves;
        // signing here allows any subject.
        RsaKey key = RsaKey::LoadOrCreate(issuerData.Path() / "idp-private-key.pem");
        Json claims = {{"iss", Issuer(issuer)}, {"sub", subject},     {"aud", CLIENT_ID},
                       {"iat", Now()},          {"exp", Now() + 600}, {"name", "Frog"}};
        HttpAnswer answer =
            _client.Post("/v1/auth/signInWithIdToken", {{"idToken", EncodeJwt(key, claims)}});
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // Json, so a failed sign-in is reported here and the test goes on.
        EXPECT_EQ(answer.status, 200u) << answer.body;
        return answer.body;
    }

    Json Record(const std::string& uid) { return _client.Get("/v1/db/users/" + uid).body; }

    TempDir _firstData, _secondData, _serverData;
    ServerProcess _first;
    ServerProcess _second;
    ServerProcess _server;
    HttpClient _client;
};

TEST_F(TwoIssuersTest, SameSubjectAtTwoIssuersIsTwoPlayers) {
    Json atFirst = SignInAs(_first, _firstData, "frog-1");
    Json atSecond = SignInAs(_second, _secondData, "frog-1");

    EXPECT_EQ(atFirst["uid"], "frog-1") << "the first issuer's subjects keep their uids";
    ASSERT_NE(atSecond["uid"], atFirst["uid"]);
    // Signing in again finds the same player, so the uid given to a second issuer's subject is
    // stable and not made anew each time.
    EXPECT_EQ(SignInAs(_second, _secondData, "frog-1")["uid"], atSecond["uid"]);
    // The balances differ on purpose: if both players shared one record, the later 6 would
    // overwrite the 4 and the first check below would fail.
    for (auto [player, balance] : {std::pair{atFirst, 4}, std::pair{atSecond, 6}}) {
        HttpAnswer call =
            _client.Call("updateBalance", {{"value", balance}, {"testUid", player["uid"]}},
                         player["sessionToken"]);
        EXPECT_EQ(call.status, 200u) << call.body;
    }
    EXPECT_EQ(Record(atFirst["uid"])["balance"], 4);
    EXPECT_EQ(Record(atSecond["uid"])["balance"], 6);
}

// A second issuer naming a player of the first as its subject gets a player of its own, who
// can neither spend nor give the first one's seconds.
TEST_F(TwoIssuersTest, SecondIssuerCannotTakeOverAPlayerOfTheFirst) {
    // The first player gets a balance of 9, so that there is something to lose.
    Json victim = SignInAs(_first, _firstData, "frog-1");
    ASSERT_EQ(_client
                  .Call("updateBalance", {{"value", 9}, {"testUid", victim["uid"]}},
                        victim["sessionToken"])
                  .status,
              200u);

    // The subject is the first player's uid, letter for letter, yet the sign-in succeeds under
    // another uid.
    Json intruder = SignInAs(_second, _secondData, victim["uid"]);
    EXPECT_NE(intruder["uid"], victim["uid"]);
    // The session belongs to the intruder while testUid names the victim, and the mismatch is
    // answered with 403. The same call under the intruder's own uid is accepted below, so it is
    // the uid that was refused and not the call.
    HttpAnswer asVictim = _client.Call("contribute", {{"value", 9}, {"testUid", victim["uid"]}},
                                       intruder["sessionToken"]);
    EXPECT_EQ(asVictim.status, 403u) << asVictim.body;
    HttpAnswer asItself = _client.Call("contribute", {{"value", 9}, {"testUid", intruder["uid"]}},
                                       intruder["sessionToken"]);
    EXPECT_EQ(asItself.status, 200u) << asItself.body;
    Json record = Record(victim["uid"]);
    EXPECT_EQ(record["balance"], 9) << "the first issuer's player keeps their seconds";
    EXPECT_EQ(record["contribution"], 0);
}

// A server started on one CPU of those this process may use answers on one handler thread.
std::unique_ptr<ServerProcess> StartOnOneCpu(const std::filesystem::path& dataDir,
                                             const std::vector<std::string>& arguments) {
    cpu_set_t all;
    // A pid of 0 means the calling thread.
    sched_getaffinity(0, sizeof all, &all);
    int cpu = 0;
    // Takes the lowest CPU allowed, as CPU 0 may be outside the mask: with CPUs 2 and 3 allowed
    // the loop stops at 2.
    while (!CPU_ISSET(cpu, &all)) {
        ++cpu;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);  // this thread's, which the server inherits
    auto server = std::make_unique<ServerProcess>(dataDir, arguments);
    // Threads started later by the test, such as the one waiting for its sign-in, inherit this
    // thread's mask and so get the full set again, while the server keeps its single CPU.
    sched_setaffinity(0, sizeof all, &all);
    return server;
}

// The measured stall: a token naming a key id the server does not hold makes it fetch the key
// set again, which answers late. The sign-in waits for that fetch; the server's one handler
// thread answers everyone else meanwhile, sign-ins with the keys held included.
TEST(SlowKeySetTest, SignInWaitingForTheKeysHoldsNoThreadOfTheServer) {
    TempDir keys, data;
    RsaKey first = RsaKey::LoadOrCreate(keys.Path() / "first.pem");
    RsaKey rotated = RsaKey::LoadOrCreate(keys.Path() / "rotated.pem");
    CannedHttpServer provider;
    auto keySet = [](const std::vector<Json>& jwks) { return Json{{"keys", jwks}}.dump(); };
    // With a max-age of a day the key set cannot run out during the test, so a second fetch can
    // only come from the unknown key id.
    provider.SetAnswer(200, keySet({first.PublicJwk()}), "max-age=86400");
    // Only a name to compare with the "iss" claim; the keys are fetched from the --jwks-url
    // address.
    const std::string issuer = "https://issuer.example";
    auto server =
        StartOnOneCpu(data.Path(), {"--no-dev-idp", "--test-clock", "--trust-issuer", issuer,
                                    "--jwks-url", provider.Url("/jwks"), "--audience", CLIENT_ID});
    // With a second handler thread the requests below could be answered even if the sign-in
    // blocked the first, and the test would prove nothing.
    ASSERT_NE(server->Output().find("with 1 handler threads"), std::string::npos)
        << server->Output();
    // Makes a new client for each call, so the sign-in that waits on another thread shares no
    // connection with the others.
    auto signIn = [&](const RsaKey& key, const std::string& subject) {
        Json claims = {{"iss", issuer},
                       {"sub", subject},
                       {"aud", CLIENT_ID},
                       {"iat", Now()},
                       {"exp", Now() + 600}};
        return HttpClient(server->Port())
            .Post("/v1/auth/signInWithIdToken", {{"idToken", EncodeJwt(key, claims)}});
    };
    ASSERT_EQ(signIn(first, "frog-1").status, 200u);

    // Answers are held before the rotated key is first used, so that the fetch it causes stays
    // open until Release().
    provider.HoldAnswers();
    provider.SetAnswer(200, keySet({first.PublicJwk(), rotated.PublicJwk()}), "max-age=86400");
    HttpClient client(server->Port());
    client.Post("/v1/test/clock", {{"seconds", 61}});  // past the least time between fetches
    std::future<HttpAnswer> waiting =
        std::async(std::launch::async, [&] { return signIn(rotated, "frog-2"); });
    // The first request was for the set that holds only the first key. Once the second has
    // arrived, the sign-in is known to be waiting on the fetch, and the checks below run during
    // the stall.
    ASSERT_TRUE(provider.WaitForRequests(2, 10s));

    EXPECT_EQ(client.Get("/v1/health").status, 200u);
    EXPECT_EQ(signIn(first, "frog-3").status, 200u) << "the keys held stay in use";
    // Waiting for zero seconds only polls; a timeout proves that the answers above came while this
    // sign-in was still open.
    EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout) << "it waits for the keys";
    provider.Release();
    HttpAnswer answer = waiting.get();
    EXPECT_EQ(answer.status, 200u) << answer.body;
    EXPECT_EQ(answer.body["uid"], "frog-2");
}

TEST(TrustedIssuerUnreachableTest, SignInIsUnavailableWhileTheKeysCannotBeFetched) {
    TempDir issuerData, serverData;
    std::string issuer;
    {
        // Runs just long enough to give a real address, then stops at the end of the scope, so the
        // server below is pointed at a key set nobody serves.
        ServerProcess gone(issuerData.Path());
        issuer = Origin(gone) + "/v1/idp";
    }
    ServerProcess server(serverData.Path(), {"--trust-issuer", issuer, "--jwks-url",
                                             issuer + "/jwks", "--audience", CLIENT_ID});
    RsaKey key = RsaKey::LoadOrCreate(issuerData.Path() / "idp-private-key.pem");
    Json claims = {{"iss", issuer},
                   {"sub", "frog-1"},
                   {"aud", CLIENT_ID},
                   {"iat", Now()},
                   {"exp", Now() + 600}};

    HttpAnswer answer =
        HttpClient(server.Port())
            .Post("/v1/auth/signInWithIdToken", {{"idToken", EncodeJwt(key, claims)}});

    // 503 and not 401: without keys the token can be neither accepted nor refused, and Retry-After
    // asks the client to try again after a second.
    EXPECT_EQ(answer.status, 503u) << answer.body;
    EXPECT_EQ(answer.body["error"]["status"], "UNAVAILABLE");
    EXPECT_EQ(answer.retryAfter, "1");
    // Searches the whole body, so the address may appear in no field of it. The key set's address
    // begins with the issuer's, so one search covers both; the operator finds it in the server's
    // output instead.
    EXPECT_EQ(protocol::DumpJson(answer.body).find(issuer), std::string::npos)
        << "the key set's address is the operator's business: " << answer.body;
    EXPECT_NE(server.Output().find("keys from " + issuer + "/jwks cannot be fetched"),
              std::string::npos)
        << server.Output();
}

}  // namespace
}  // namespace frogjump::server::testing
