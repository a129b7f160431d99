/*
 * Drives the sign-in panel of "Main" through its buttons and dialogs and checks what ends up in
 * the profile, the in-memory store and the log. A typical test opens the scene, answers the start
 * message, presses the sign-in button and steps frames until the panel goes or a dialog comes up.
 * The profile is process-wide, so a test signs a player out by resetting it, while the store and
 * the identity provider keep what they know.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/hosted/Value.h"
#include "screens/SignInUI.h"
#include "tests/screens/ScreensFixture.h"

namespace frogjump::screens::testing {
namespace {

using namespace platform;
using backend::PlayerData;

constexpr const char* START_MESSAGE =
    "关于顺利地进行游戏：\n“玛利亚之墙”内的人类需要正确的上网姿势以便使用谷歌登录以及与服务器通信";

class SignInUITest : public ScreensFixture {
  protected:
    // Fits only a state in which nobody is signed in, because a signed-in player does not get the
    // start message. A failed ASSERT leaves this helper, not the test that called it.
    void OpenMain() {
        Load("Main");
        ASSERT_EQ(DialogText(), START_MESSAGE);
        EXPECT_EQ(Dialog().caption->text, "现在可以公开的情报");
        Dialog().ok->Click();
        driver.Step();
    }
    bool SignInPanelUp() { return Find("SignInPanel") != nullptr; }
    void SignIn() {
        Press("SignInButton");
        // Either end counts: without news the panel just goes, while news or an error puts up a
        // dialog. The callers check which of the two happened.
        ASSERT_TRUE(StepUntil([&] { return !SignInPanelUp() || VisibleDialog(); }));
    }
};

TEST_F(SignInUITest, ANewPlayerGetsARecordTheProfileAndTheNewsWithCaptionAsBody) {
    SetNews(true, "正文", "标题");
    OpenMain();
    SignIn();

    PlayerData& player = PlayerData::instance();
    ASSERT_TRUE(player.initialized());
    EXPECT_EQ(player.displayName, "alice");
    EXPECT_EQ(player.balanceSeconds, 0);
    EXPECT_EQ(player.contributionSeconds, 0);
    EXPECT_EQ(store->Get("/users/" + player.userId + "/balance"), Value(0));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "This user has no data"));
    EXPECT_TRUE(
        log.Contains(LogLevel::Information,
                     "Firebase user signed in successfully: alice (" + player.userId + ")"));
    EXPECT_FALSE(SignInPanelUp());
    EXPECT_FALSE(IndicatorUp());
    EXPECT_EQ(DialogText(), "正文") << "\"caption\" fills the body";
    EXPECT_EQ(Dialog().caption->text, "标题") << "\"text\" fills the title";
}

TEST_F(SignInUITest, NewsThatIsNotToBeShownOnlyHidesThePanel) {
    OpenMain();
    SignIn();
    // The extra frames give a dialog that comes late the time to show up before its absence is
    // checked.
    driver.StepFrames(10);
    EXPECT_FALSE(SignInPanelUp());
    EXPECT_EQ(VisibleDialog(), nullptr);
}

TEST_F(SignInUITest, ASignedInPlayerNeverSeesThePanelOrTheStartMessageAgain) {
    OpenMain();
    SignIn();
    Load("Game");
    Load("Main");
    EXPECT_FALSE(SignInPanelUp());
    EXPECT_EQ(VisibleDialog(), nullptr);
}

TEST_F(SignInUITest, AnAccountKnownOnTheDeviceSignsInWithoutThePicker) {
    OpenMain();
    SignIn();
    ASSERT_EQ(picker->shown, 1);
    // Drops the profile but keeps the provider and its picker, so the second sign-in can use the
    // account from the first and the picker's count has to stay at 1.
    PlayerData::instance() = PlayerData();
    OpenMain();
    SignIn();
    EXPECT_TRUE(PlayerData::instance().initialized());
    EXPECT_EQ(picker->shown, 1);
}

TEST_F(SignInUITest, FailedSignInsSayWhyAndKeepThePanel) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void(const std::string&)> checkMessage;
    };
    // An empty account makes the picker throw, and the message then ends right after its prefix.
    // In the second case some text must follow the prefix.
    const Case cases[] = {
        {"no account from either attempt", [&] { InstallPicker(""); },
         [](const std::string& text) { EXPECT_EQ(text, "登录失败 "); }},
        {"tokens issued for another client",
         [] { OnlineSettings::Shared().webClientId = "someone-else"; },
         [](const std::string& text) {
             EXPECT_THAT(text, ::testing::StartsWith("登录失败 "));
             EXPECT_GT(text.size(), std::string("登录失败 ").size()) << "the refusal's message";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        OpenMain();
        Press("SignInButton");
        ASSERT_TRUE(StepUntil([] { return VisibleDialog() != nullptr; }));
        c.checkMessage(DialogText());
        EXPECT_FALSE(IndicatorUp());
        EXPECT_TRUE(SignInPanelUp());
        EXPECT_FALSE(PlayerData::instance().initialized());
        Dialog().ok->Click();
        driver.Step();
        // Both are put back whichever case changed them, since the cases share one fixture and the
        // next one must start from a working sign-in.
        InstallPicker("alice");
        OnlineSettings::Shared() = OnlineSettings();
    }
}

TEST_F(SignInUITest, ARecordWithAFloatingPointBalanceIsReportedAndLeavesThePlayerSignedOut) {
    OpenMain();
    SignIn();
    std::string userId = PlayerData::instance().userId;
    // The first sign-in made the record. Its whole-number balance is now replaced by a double and
    // the profile is reset, so that the next sign-in has to read the changed record.
    store->Set("/users/" + userId + "/balance", 1.5);
    PlayerData::instance() = PlayerData();

    OpenMain();
    Press("SignInButton");
    ASSERT_TRUE(StepUntil([] { return VisibleDialog() != nullptr; }));
    EXPECT_THAT(DialogText(), ::testing::Not(::testing::IsEmpty()));
    EXPECT_FALSE(IndicatorUp());
    EXPECT_TRUE(SignInPanelUp());
    EXPECT_FALSE(PlayerData::instance().initialized());
}

TEST_F(SignInUITest, DebugSignInMakesATestPlayerAndSaysOKBeforeTheNews) {
    SetNews(true, "正文", "标题");
    OpenMain();
    // Called directly rather than through a button. The profile is checked without stepping a
    // frame in between, so it must be filled by the time the call returns.
    Find("SignInPanel")->GetComponent<SignInUI>()->DebugSignIn();
    PlayerData& player = PlayerData::instance();
    ASSERT_TRUE(player.initialized());
    ASSERT_THAT(player.userId, ::testing::StartsWith("TestUserId"));
    // The number behind the prefix ties the two names together: TestUserId42 must come with
    // TestDisplayName42.
    std::string n = player.userId.substr(std::string("TestUserId").size());
    EXPECT_LE(std::stoi(n), 99998);
    EXPECT_EQ(player.displayName, "TestDisplayName" + n);
    EXPECT_EQ(player.balanceSeconds, 0);
    EXPECT_EQ(player.contributionSeconds, 0);

    EXPECT_EQ(DialogText(), "OK");
    EXPECT_TRUE(SignInPanelUp()) << "the news is read after the OK";
    Dialog().ok->Click();
    ASSERT_TRUE(StepUntil([&] { return !SignInPanelUp(); }));
    ASSERT_TRUE(StepUntil([] { return DialogText() == "正文"; }));
}

}  // namespace
}  // namespace frogjump::screens::testing
