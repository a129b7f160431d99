/*
 * Follows sessions through their whole life on a real server: signing in and out, renaming,
 * revoking, banning and expiry. A session is judged from outside, by whether a harmless call with
 * its token gets 200 or 401. Operator actions come from a separate admin process on the same data
 * folder, and time is moved through the server's test clock instead of by waiting. One test stands
 * apart and checks the token digest directly, without a server.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "server/auth/Encoding.h"
#include "server/auth/Jwt.h"
#include "server/auth/RsaKey.h"
#include "server/auth/Sessions.h"
#include "server/storage/SqliteConnection.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/support/BinaryRun.h"

namespace frogjump::server::testing {
namespace {

using protocol::Json;

class SessionsTest : public ::testing::Test {
  protected:
    // The data is valid for the player it names, so the status tells whether the session is
    // accepted: 200 if it is, 401 if not.
    unsigned CallStatus(const TestPlayer& player) {
        return _client
            .Call("updateBalance", {{"value", 1}, {"testUid", player.uid}}, player.sessionToken)
            .status;
    }
    // Returns what std::system gives, which is 0 when the command succeeds; callers rely on no
    // other value. Its output is thrown away.
    int Admin(const std::string& command) {
        return std::system(fmt::format("{} admin --data {} {} >/dev/null 2>&1",
                                       ServerProcess::Binary(), _data.Path().string(), command)
                               .c_str());
    }

    // The order of these members matters: the server is started on the folder and the client needs
    // the server's port. Destruction runs the other way, so the server goes before its folder is
    // removed.
    TempDir _data;
    ServerProcess _server{_data.Path(), {"--test-clock"}};
    HttpClient _client{_server.Port()};
};

// Tokens are stored by their hash: the digest must stay the standard one from call to call and
// on every thread, since each thread keeps its own digest context between calls.
TEST(TokenHashTest, IsTheStandardSha256OnEveryCallAndThread) {
    // The last text is 56 bytes long. With SHA-256's padding byte and 8-byte length that makes 65,
    // one more than a block of 64, so the digest has to run over a second block.
    const std::pair<std::string, std::string> CASES[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    auto hashAll = [&] {
        // The second round would go wrong if a thread's context carried anything over from the
        // digest before.
        for (int round = 0; round < 2; ++round) {
            for (const auto& [text, hex] : CASES) {
                EXPECT_EQ(Sha256Hex(text), hex) << "of \"" << text << "\"";
            }
        }
    };
    hashAll();
    // A new thread begins with a fresh context of its own, so the first use is tested again.
    std::thread other(hashAll);
    other.join();
}

TEST_F(SessionsTest, ASignedOutTokenIsRefusedOnTheNextCall) {
    TestPlayer ann = SignUp(_client, "Ann");
    TestPlayer annElsewhere = SignUp(_client, "Ann too");
    ASSERT_EQ(CallStatus(ann), 200u);
    HttpAnswer signOut = _client.Post("/v1/auth/signOut", Json::object(), ann.sessionToken);
    EXPECT_EQ(signOut.status, 200u) << signOut.body;
    // The same token was accepted just before signing out, so a server that went on trusting what
    // it remembered of the session would fail here.
    EXPECT_EQ(CallStatus(ann), 401u);
    EXPECT_EQ(CallStatus(annElsewhere), 200u);  // another session lives on
    EXPECT_EQ(_client.Post("/v1/auth/signOut", Json::object()).status, 401u);
}

// The name is the player's, kept once: signing in elsewhere under a new name renames the
// player for the sessions after, and ends none of those before.
TEST_F(SessionsTest, SigningInUnderANewNameEndsNoOtherSession) {
    auto signIn = [&](const std::string& name) {
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // The claims are written by hand so that the subject stays "frog-1" while the name
        // changes. The issuer has to carry the port this server happens to run on.
        Json claims = {{"iss", fmt::format("http://127.0.0.1:{}/v1/idp", _server.Port())},
                       {"sub", "frog-1"},
                       {"aud", "frogjump-local"},
                       {"iat", now},
                       {"exp", now + 600},
                       {"name", name}};
        // The key is read from the server's own data folder, which is what lets the test sign
        // tokens the server accepts as its provider's.
        std::string token =
            EncodeJwt(RsaKey::LoadOrCreate(_data.Path() / "idp-private-key.pem"), claims);
        HttpAnswer answer = _client.Post("/v1/auth/signInWithIdToken", {{"idToken", token}});
        EXPECT_EQ(answer.status, 200u) << answer.body;
        return TestPlayer{answer.body["uid"], answer.body["sessionToken"]};
    };
    TestPlayer first = signIn("Frog");
    ASSERT_EQ(CallStatus(first), 200u);
    TestPlayer second = signIn("Toad");
    // The uid follows the subject of the token and not the name, so both sign-ins are the same
    // player.
    EXPECT_EQ(second.uid, first.uid);
    EXPECT_EQ(CallStatus(first), 200u);
    // Moves the clock on by the time a session is remembered, so the next calls must look both
    // sessions up anew and still find them.
    _client.Post("/v1/test/clock", {{"seconds", Sessions::REMEMBER_SECONDS}});
    EXPECT_EQ(CallStatus(first), 200u) << "read again from the database";
    EXPECT_EQ(CallStatus(second), 200u);
}

TEST_F(SessionsTest, ARevokedPlayerIsRefusedAtOnceAndCannotRenew) {
    HttpAnswer account = _client.Post("/v1/idp/accounts", {{"displayName", "Ann"}});
    auto signIn = [&] {
        HttpAnswer token = _client.Post(
            "/v1/idp/token",
            {{"refreshToken", account.body["refreshToken"]}, {"audience", "frogjump-local"}});
        HttpAnswer session =
            _client.Post("/v1/auth/signInWithIdToken", {{"idToken", token.body["idToken"]}});
        // A refused sign-in has no sessionToken, and value() then gives the default instead of
        // throwing.
        return TestPlayer{account.body["userId"], session.body.value("sessionToken", "")};
    };
    TestPlayer phone = signIn();
    TestPlayer tablet = signIn();
    TestPlayer bob = SignUp(_client, "Bob");
    // Only the phone's session is used before the revocation. The tablet's is first used
    // afterwards, so both a session already seen in a call and one not yet seen must be refused.
    ASSERT_EQ(CallStatus(phone), 200u);
    // Fetched before the revocation and kept back, to be tried after it.
    HttpAnswer heldToken = _client.Post(
        "/v1/idp/token",
        {{"refreshToken", account.body["refreshToken"]}, {"audience", "frogjump-local"}});

    ASSERT_EQ(Admin("revoke --uid " + phone.uid), 0);
    EXPECT_EQ(CallStatus(phone), 401u);
    EXPECT_EQ(CallStatus(tablet), 401u);
    EXPECT_EQ(CallStatus(bob), 200u);
    EXPECT_EQ(_client
                  .Post("/v1/idp/token", {{"refreshToken", account.body["refreshToken"]},
                                          {"audience", "frogjump-local"}})
                  .status,
              401u);
    // An ID token it was given before signs nobody in any more.
    EXPECT_EQ(
        _client.Post("/v1/auth/signInWithIdToken", {{"idToken", heldToken.body["idToken"]}}).status,
        401u);
    // Without a uid the command must fail.
    EXPECT_NE(Admin("revoke"), 0);
}

// The operator's commands on players say what they did, and a uid nobody has is a bad argument;
// a banned player's sign-in is refused with the text the game shows.
TEST_F(SessionsTest, ABannedPlayerIsRefusedWithTheTextTheGameShows) {
    HttpAnswer account = _client.Post("/v1/idp/accounts", {{"displayName", "Ann"}});
    // This one ID token serves for every sign-in of the test: before the ban, during it and after
    // it is lifted.
    HttpAnswer token = _client.Post(
        "/v1/idp/token",
        {{"refreshToken", account.body["refreshToken"]}, {"audience", "frogjump-local"}});
    auto signIn = [&] {
        return _client.Post("/v1/auth/signInWithIdToken", {{"idToken", token.body["idToken"]}});
    };
    std::string uid = account.body["userId"];
    TestPlayer ann{uid, signIn().body.value("sessionToken", "")};
    ASSERT_EQ(CallStatus(ann), 200u);
    auto admin = [&](const std::string& command) {
        return RunServerBinary(fmt::format("admin --data {} {}", _data.Path().string(), command),
                               "2>&1");
    };
    struct Case {
        std::string command;
        int status;
        std::string said;
    };
    // The ban comes first and ends exactly the one session Ann opened above; the checks after the
    // loop depend on it. A uid nobody has must give exit status 2.
    const Case cases[] = {
        {"ban --uid " + uid, 0, "banned " + uid + "; ended 1 session\n"},
        {"revoke --uid no-such-player", 2, "no player has the uid no-such-player"},
        {"ban --uid no-such-player", 2, "no player has the uid no-such-player"},
        {"set-version v9", 0, "version set to v9\n"},
        {"set-total-seconds 42", 0, "total seconds set to 42\n"},
    };
    for (const Case& each : cases) {
        BinaryRun run = admin(each.command);
        EXPECT_EQ(run.status, each.status) << each.command;
        // Looks for the text within the output, which also holds whatever the command wrote to
        // standard error.
        EXPECT_NE(run.output.find(each.said), std::string::npos) << each.command << run.output;
    }

    EXPECT_EQ(CallStatus(ann), 401u);
    HttpAnswer refused = signIn();
    // A ban answers 403 to the sign-in itself, while the session it ended answers 401 like any
    // other dead one.
    EXPECT_EQ(refused.status, 403u);
    EXPECT_EQ(refused.body["error"]["status"], "PERMISSION_DENIED");
    EXPECT_EQ(refused.body["error"]["message"], protocol::BANNED_MESSAGE);
    EXPECT_EQ(admin("unban --uid " + uid).output, "unbanned " + uid + "\n");
    EXPECT_EQ(signIn().status, 200u) << "the account's tokens sign it in again";
}

TEST_F(SessionsTest, AnExpiredSessionIsRefusedAndDeletedByTheServer) {
    TestPlayer ann = SignUp(_client, "Ann");
    // 25 * 60 * 60 = 90000 s takes the clock past the life of Ann's session.
    ASSERT_EQ(_client.Post("/v1/test/clock", {{"seconds", 25 * 60 * 60}}).status, 200u);
    HttpAnswer refused =
        _client.Call("updateBalance", {{"value", 1}, {"testUid", ann.uid}}, ann.sessionToken);
    EXPECT_EQ(refused.status, 401u);
    EXPECT_EQ(refused.body["error"]["status"], "UNAUTHENTICATED");

    SignUp(_client, "Bob");  // the server sweeps as it signs players in
    // The calls above cannot tell a deleted session from one merely refused, so the rows are
    // counted in the database file itself.
    SqliteConnection database((_data.Path() / "frogjump.sqlite").string());
    // The one row left is Bob's; had Ann's expired session stayed, there would be two.
    EXPECT_EQ(database.Query("SELECT count(*) FROM sessions", {}).at(0).Int(0), 1);
}

}  // namespace
}  // namespace frogjump::server::testing
