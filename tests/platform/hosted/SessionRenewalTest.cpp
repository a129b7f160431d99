/*
 * Tests how a client keeps its session alive by signing in silently again, against a real server.
 * SetUp signs Ann in at the identity provider, hands the backend a source of fresh ID tokens, and
 * opens a session with the first token. The tests then age the session from one side: ServerWaits
 * moves the server's clock, driver.Step the client's. Renewals are counted from the server's
 * output, where the sign-in of SetUp is already the first entry.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/hosted/http/JsonExchange.h"
#include "platform/identity/IdentitySignIn.h"
#include "protocol/Paths.h"
#include "tests/platform/hosted/ClientSuiteFixture.h"
#include "tests/platform/services/TemporaryPreferences.h"

namespace frogjump::platform::testing {
namespace {

// The session length these tests assume: 25 hours is past its end, 0.95 of it is inside the last
// tenth.
constexpr double DAY_SECONDS = 24 * 60 * 60;

// A player signed in through the identity provider of a real server, whose client renews its
// session with silent sign-ins as the game does.
class SessionRenewalTest : public ClientSuiteFixture<ServerClients> {
  protected:
    void SetUp() override {
        IdentitySignIn::SetConfiguration({WEB_CLIENT_ID, true, false});
        IdentitySignIn signIn(clients.NewIdentityProvider(),
                              std::make_shared<HeadlessAccountPicker>("Ann"));
        IdentityAccount account = Await(driver, signIn.SignIn());
        auto backend = std::make_shared<HttpBackend>(HttpBackendOptions{clients.BaseUrl()});
        // The lambda keeps one provider alive for as long as the backend holds the source, and
        // starts a new silent sign-in each time it is asked for a token.
        backend->SetIdTokenSource(
            [provider = clients.NewIdentityProvider()]() { return SilentIdToken(provider); });
        _app.emplace(backend);
        _uid = Await(driver, Auth::GetAuth(*_app).SignInWithCredentialAsync(
                                 Credential::FromIdToken(account.idToken)))
                   .userId;
    }

    // A coroutine, so the provider is taken by value: its frame then owns a reference while the
    // sign-in is suspended. The account picker gets an empty name because a silent sign-in works
    // from the remembered account.
    static Task<std::string> SilentIdToken(std::shared_ptr<IdentityProvider> provider) {
        IdentitySignIn signIn(provider, std::make_shared<HeadlessAccountPicker>(""));
        IdentityAccount account = co_await signIn.SignInSilently();
        co_return account.idToken;
    }

    Task<Value> Bank(std::int64_t balance) {
        return Functions::GetInstance(*_app)
            .GetHttpsCallable("updateBalance")
            .CallAsync(Value::Map{{"value", balance}, {"testUid", _uid}});
    }

    // The server's clock moves on, as a day passes.
    void ServerWaits(std::int64_t seconds) {
        // Asks the server over its own transport, apart from the app's backend, so the request
        // neither uses nor renews the session under test. The client's clock stays where it was.
        std::unique_ptr<HttpTransport> transport = MakeHttpTransport();
        HttpRequest request =
            JsonPost(clients.BaseUrl() + std::string(protocol::TEST_CLOCK_PATH),
                     protocol::Json{{"seconds", seconds}}, std::chrono::seconds(10));
        Await(driver,
              ExchangeJson<protocol::Json>(*transport, request, "the test clock",
                                           [](const protocol::Json& answer) { return answer; }));
    }

    std::size_t SignIns() {
        std::string output = clients.Server()->Output();
        std::size_t count = 0;
        // Searching for the status 200 as well leaves out refused sign-ins. Each search starts one
        // past the last hit, or it would find the same line forever.
        for (auto at = output.find("POST /v1/auth/signInWithIdToken 200"); at != std::string::npos;
             at = output.find("POST /v1/auth/signInWithIdToken 200", at + 1)) {
            ++count;
        }
        return count;
    }

    TemporaryPreferences preferences;
    std::optional<App> _app;
    std::string _uid;
};

TEST_F(SessionRenewalTest, ASessionThatExpiredIsRenewedWithoutThePlayerNoticing) {
    // An hour more than a day. The client's clock has not moved, so by its own reckoning the
    // session is still good.
    ServerWaits(25 * 60 * 60);
    EXPECT_EQ(Await(driver, Bank(7)), Value(7));
    EXPECT_EQ(Read(*_app, "/users/" + _uid + "/balance").GetValue(), Value(7));
    // One sign-in from SetUp and one renewal. The check steps until it holds, as the server's
    // output can reach the test later than the answer.
    EXPECT_TRUE(StepUntil(driver, [&] { return SignIns() == 2; }));
    EXPECT_TRUE(log.Contains(LogLevel::Information, "The session was renewed"));
}

TEST_F(SessionRenewalTest, ASessionWithATenthOfItsLifeLeftIsRenewedAheadOfTime) {
    // Moves the client's clock by 82,080 s of 86,400. That leaves 4,320 s, less than the tenth of
    // 8,640 s at which renewal is due.
    driver.Step(static_cast<float>(DAY_SECONDS * 0.95));
    EXPECT_EQ(Await(driver, Bank(7)), Value(7));
    EXPECT_TRUE(StepUntil(driver, [&] { return SignIns() == 2; }));
    std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    EXPECT_TRUE(std::none_of(warnings.begin(), warnings.end(), [](const std::string& line) {
        return line.find("refused") != std::string::npos;
    })) << "renewed before the session ran out, not after a refusal";
}

TEST_F(SessionRenewalTest, ARevokedPlayerIsRefusedOnTheNextCall) {
    ASSERT_EQ(Await(driver, Bank(7)), Value(7));
    // Unlike an expired session, this one cannot be rescued by a renewal, so the refusal reaches
    // the caller. The balance read afterwards is still 7: the 8 was not stored.
    clients.Revoke(_uid);
    EXPECT_EQ(RefusalOf(Bank(8)), "UNAUTHENTICATED");
    EXPECT_EQ(Read(*_app, "/users/" + _uid + "/balance").GetValue(), Value(7));
}

}  // namespace
}  // namespace frogjump::platform::testing
