/*
 * Runs interactive and silent sign-ins against both kinds of clients, so the in-memory provider
 * and a real server's provider have to behave alike. SignInAs builds a new IdentitySignIn with a
 * new provider on every call, so what one sign-in passes to a later one goes through the
 * preferences or the clients' shared backend. An empty account name stands for a player who picks
 * nobody. The configuration is static and shared by the tests.
 */
#include <gtest/gtest.h>

#include "platform/identity/IdentitySignIn.h"
#include "platform/services/Preferences.h"
#include "tests/platform/hosted/ClientSuiteFixture.h"
#include "tests/platform/services/TemporaryPreferences.h"

namespace frogjump::platform::testing {
namespace {

// Sign-in through the in-memory provider and through the development provider of a real
// server, each time followed by the backend's sign-in with the ID token.
template <class Clients>
class IdentitySignInTest : public ClientSuiteFixture<Clients> {
  protected:
    // Set anew for every test, because the configuration is static and the last test below leaves
    // a changed one behind.
    IdentitySignInTest() { IdentitySignIn::SetConfiguration({WEB_CLIENT_ID, true, false}); }

    IdentitySignIn SignInAs(const std::string& accountName) {
        // The base class depends on the template parameter, so its members are found only through
        // this->.
        return IdentitySignIn(this->clients.NewIdentityProvider(),
                              std::make_shared<HeadlessAccountPicker>(accountName));
    }

    std::string FailureOf(const Task<IdentityAccount>& task) {
        try {
            Await(this->driver, task);
        } catch (const std::exception& error) {
            return error.what();
        }
        // ADD_FAILURE records the failure and goes on. FAIL would not compile here, as it returns
        // without a value.
        ADD_FAILURE() << "the sign-in succeeded";
        return "";
    }

    // Remembered accounts live in the preferences, so each test gets its own and starts as a
    // device where nobody has signed in.
    TemporaryPreferences preferences;
};

TYPED_TEST_SUITE(IdentitySignInTest, ClientKinds, ClientKindNames);

TYPED_TEST(IdentitySignInTest, SilentSignInFailsWhenNobodySignedInHere) {
    EXPECT_EQ(this->FailureOf(this->SignInAs("Ann").SignInSilently()),
              "no account has signed in on this device yet");
}

TYPED_TEST(IdentitySignInTest, AnInteractiveSignInIsRememberedForSilentOnes) {
    IdentityAccount first = Await(this->driver, this->SignInAs("Ann").SignIn());
    EXPECT_EQ(first.displayName, "Ann");
    EXPECT_FALSE(first.userId.empty());

    // The ID token signs in at the backend as the same user.
    App app = this->clients.NewApp();
    User user =
        Await(this->driver,
              Auth::GetAuth(app).SignInWithCredentialAsync(Credential::FromIdToken(first.idToken)));
    EXPECT_EQ(user.userId, first.userId);
    EXPECT_EQ(user.displayName, "Ann");

    // No name is given, so Ann can only come from what the interactive sign-in stored.
    IdentityAccount silent = Await(this->driver, this->SignInAs("").SignInSilently());
    EXPECT_EQ(silent.userId, first.userId);
    EXPECT_EQ(silent.displayName, "Ann");
    // A second app without a session of its own: the token from the silent sign-in must lead to
    // the same user there.
    App again = this->clients.NewApp();
    EXPECT_EQ(Await(this->driver, Auth::GetAuth(again).SignInWithCredentialAsync(
                                      Credential::FromIdToken(silent.idToken)))
                  .userId,
              first.userId);

    // Choosing the same name again is the same account, another name a new one.
    EXPECT_EQ(Await(this->driver, this->SignInAs("Ann").SignIn()).userId, first.userId);
    EXPECT_NE(Await(this->driver, this->SignInAs("Bob").SignIn()).userId, first.userId);
    EXPECT_EQ(IdentitySignIn::KnownAccountNames(), (std::vector<std::string>{"Ann", "Bob"}))
        << "the picker offers both";
}

TYPED_TEST(IdentitySignInTest, ACredentialTheProviderDoesNotKnowIsRefusedAndForgotten) {
    IdentityAccount first = Await(this->driver, this->SignInAs("Ann").SignIn());
    // Overwrites Ann's stored record with a refresh token that the provider did not issue. The
    // name stays known on the device, but its credential is worthless.
    Preferences::SetString("identity.accounts",
                           R"({"Ann": {"userId": "x", "refreshToken": "forged"}})");

    // Two attempts show two steps: the first reports the refused credential and drops it, so the
    // second fails like one on a new device.
    std::string failure = this->FailureOf(this->SignInAs("").SignInSilently());
    EXPECT_NE(failure.find("is no longer valid"), std::string::npos) << failure;
    EXPECT_EQ(this->FailureOf(this->SignInAs("").SignInSilently()),
              "no account has signed in on this device yet");

    // An interactive sign-in with the name then makes the account anew.
    IdentityAccount renewed = Await(this->driver, this->SignInAs("Ann").SignIn());
    // The old credential was the link to the first account, so the same name now gets a different
    // user ID.
    EXPECT_NE(renewed.userId, first.userId);
    EXPECT_FALSE(renewed.idToken.empty());
}

TYPED_TEST(IdentitySignInTest, SignInNeedsAUsableConfigurationAndAnAccount) {
    // The picker has no name to offer, and the error tells the player which option supplies one.
    EXPECT_NE(this->FailureOf(this->SignInAs("").SignIn()).find("--account NAME"),
              std::string::npos);
    // Each step breaks one setting. This one changes the shared configuration in place, so the
    // game sign-in stays on until the next SetConfiguration replaces the whole set.
    IdentitySignIn::Configuration().useGameSignIn = true;
    EXPECT_NE(this->FailureOf(this->SignInAs("Ann").SignIn()).find("games-service"),
              std::string::npos);
    IdentitySignIn::SetConfiguration({"", true, false});
    EXPECT_NE(this->FailureOf(this->SignInAs("Ann").SignIn()).find("web client id"),
              std::string::npos);
    // With the second setting off, the sign-in succeeds but carries no ID token, so an empty token
    // is a valid result and not an error.
    IdentitySignIn::SetConfiguration({WEB_CLIENT_ID, false, false});
    EXPECT_TRUE(Await(this->driver, this->SignInAs("Ann").SignIn()).idToken.empty());
}

}  // namespace
}  // namespace frogjump::platform::testing
