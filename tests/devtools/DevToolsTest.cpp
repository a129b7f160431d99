/*
 * Works the developer screens as a user would: it fills input fields, calls the button handlers
 * and looks for the effect in a label, a dialog, the store or the log. One fixture wires the
 * screens by hand around a signed-in player, and the other loads the real scene and signs in
 * through the account picker. Handlers return before their backend work is done, so frames are
 * stepped until the effect shows. The default app and the player profile are global, and the
 * fixtures set them up for the screens to find.
 */
#include <gmock/gmock.h>

#include "backend/PlayerData.h"
#include "devtools/DecimalInput.h"
#include "devtools/EasingNumberTest.h"
#include "devtools/FirebaseFunctionsTest.h"
#include "devtools/TotalSecondsUITest.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/hosted/Functions.h"
#include "platform/services/Random.h"
#include "platform/ui/Text.h"
#include "scenes/CounterDisplay.h"
#include "scenes/DevToolsScene.h"
#include "tests/backend/BackendFixture.h"
#include "tests/screens/ScreensFixture.h"

namespace frogjump::devtools::testing {
namespace {

using namespace platform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(DecimalInput, ReadsSigned32BitNumbersOnly) {
    EXPECT_EQ(ParseInt32(" 42 "), 42);
    EXPECT_EQ(ParseInt32("-7"), -7);
    EXPECT_EQ(ParseInt32("+7"), 7);
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    // Text that is no whole number and a number that is too large fail with different exceptions.
    // 2147483648 below is one above the largest value.
    for (const char* bad : {"", "abc", "1.5", "12x", "--1"}) {
        EXPECT_THROW(ParseInt32(bad), std::invalid_argument) << bad;
    }
    EXPECT_THROW(ParseInt32("2147483648"), std::out_of_range);
}

class DevToolsTest : public backend::testing::BackendFixture {
  protected:
    // The base fixture is complete at this point, so its runtime can already take new objects. The
    // screen is made before the constructor body sets the default app.
    FirebaseFunctionsTest& functions = MakeFunctionsScreen();

    DevToolsTest() {
        // The button handlers take no app, so the default instance is how the test's store reaches
        // them.
        App::SetDefaultInstance(app);
        backend::PlayerData::instance().Init(
            player.userId, player.displayName, "",
            {{"balance", std::int64_t{0}}, {"contribution", std::int64_t{0}}}, Auth::GetAuth(app));
    }
    // Without this the next test would inherit an app tied to this test's store.
    ~DevToolsTest() override { App::ClearDefaultInstance(); }

    FirebaseFunctionsTest& MakeFunctionsScreen() {
        GameObject& screen = GameObject::Create("FunctionsTest");
        auto& component = screen.AddComponent<FirebaseFunctionsTest>();
        // Each field sits on an object of its own, so destroying the screen leaves the fields and
        // the label alive.
        component.valueInputField = &GameObject::Create("Value").AddComponent<InputField>();
        component.testUidInputField = &GameObject::Create("Uid").AddComponent<InputField>();
        component.text = &GameObject::Create("Label").AddComponent<Text>();
        return component;
    }
};

TEST_F(DevToolsTest, SendShowsTheStoredMessage) {
    functions.valueInputField->text = "你好";
    functions.OnSend();
    // StepUntil gives up after 100 frames without failing, so the expectation after it is what
    // decides the test.
    StepUntil([&] { return functions.text->text == "你好"; });
    EXPECT_EQ(functions.text->text, "你好");
}

// A backend whose function calls wait until the test answers them.
class HeldCallsBackend : public InMemoryBackend {
  public:
    using InMemoryBackend::InMemoryBackend;
    // Ignores its arguments and returns a pending task, which completes when the test sets the
    // answer.
    Task<Value> Call(std::string, Value, std::string) override { return answer.GetTask(); }
    Completion<Value> answer;
};

// The screen may go (its scene unloaded) while the call is on its way; the answer then has
// nowhere to go and is dropped.
TEST_F(DevToolsTest, SendWhoseScreenIsGoneWhenTheAnswerComesWritesNothing) {
    auto backend = std::make_shared<HeldCallsBackend>(store);
    // Replaces the app set by the fixture, so the next OnSend goes to the backend that holds its
    // calls.
    App::SetDefaultInstance(App(backend));
    functions.valueInputField->text = "你好";
    // Taken while the screen still exists. The label belongs to another object, so the reference
    // stays valid after the screen is destroyed.
    Text& label = *functions.text;
    functions.OnSend();
    Destroy(functions.GetGameObject());
    // The frame lets the destruction finish before the answer arrives.
    driver.Step();

    backend->answer.SetResult(Value::Map{{"text", std::string("你好")}});
    driver.StepFrames(2);

    // The late answer must neither reach the label nor end up as an error.
    EXPECT_EQ(label.text, "");
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(DevToolsTest, UnreadableAmountIsShownUnderFailedAndCallsNothing) {
    functions.valueInputField->text = "lots";
    functions.testUidInputField->text = player.userId;
    functions.OnContribute();
    StepUntil([] { return VisibleDialog() != nullptr; });
    ASSERT_NE(VisibleDialog(), nullptr);
    EXPECT_EQ(Dialog().caption->text, "Failed");
    EXPECT_THAT(Dialog().messageBoxText->text, HasSubstr("\"lots\" is not a whole number"));
    // The counter was never created, so the amount was refused before any call to the backend.
    EXPECT_TRUE(store->Get("/totalSeconds").IsNull());
    EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre(HasSubstr("\"lots\"")));
}

TEST_F(DevToolsTest, EmptyUidIsSentAndTheRefusalIsShown) {
    // The amount is readable, so the refusal can come just from the uid field, which is left
    // empty.
    functions.valueInputField->text = "5";
    functions.OnUpdateBalance();
    StepUntil([] { return VisibleDialog() != nullptr; });
    ASSERT_NE(VisibleDialog(), nullptr);
    EXPECT_EQ(Dialog().messageBoxText->text, "a player may change only their own record");
}

TEST_F(DevToolsTest, ContributeWithItsOwnUidRaisesTheCounter) {
    functions.valueInputField->text = "12";
    functions.testUidInputField->text = player.userId;
    functions.OnContribute();
    // The counter does not exist until the first contribution creates it, so its presence marks
    // the end of the call.
    StepUntil([&] { return !store->Get("/totalSeconds").IsNull(); });
    EXPECT_EQ(store->Get("/totalSeconds").AsInt64(), 12);
    EXPECT_EQ(VisibleDialog(), nullptr);
}

TEST_F(DevToolsTest, NewsButtonQueuesFiveDialogsInOrder) {
    functions.GetNews();
    for (const char* expected : {"0", "1", "2", "3", "4"}) {
        StepUntil([] { return VisibleDialog() != nullptr; });
        ASSERT_NE(VisibleDialog(), nullptr);
        EXPECT_EQ(Dialog().messageBoxText->text, expected);
        Dialog().ok->Click();
        // Lets the closed dialog go away, so the next wait finds its successor and not the same
        // dialog again.
        driver.Step();
    }
    // A sixth dialog would have appeared by now.
    driver.StepFrames(2);
    EXPECT_EQ(VisibleDialog(), nullptr);
}

TEST_F(DevToolsTest, LeaderboardLogsEachContributionsKeyThenValue) {
    // The contribution is made directly through the callable, so the leaderboard has one entry
    // with a known value.
    Finish(Functions::GetInstance(app)
               .GetHttpsCallable("contribute")
               .CallAsync(Value::Map{{"value", std::int64_t{3}}, {"testUid", player.userId}}));
    functions.GetLeaderboard();
    driver.StepFrames(3);
    std::vector<std::string> lines = log.Texts(LogLevel::Information);
    // The key and the value take a line each, and the value must be the last thing logged.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines.back(), HasSubstr("\"contribution\":3"));
}

TEST_F(DevToolsTest, EasingScreenSetsTheTypedTargetAndLogsUnreadableInput) {
    GameObject& label = GameObject::Create("Number");
    label.AddComponent<Text>();
    auto& number = label.AddComponent<uikit::EasingNumber>();
    auto& screen = GameObject::Create("EasingTest").AddComponent<EasingNumberTest>();
    screen.easingNumber = &number;
    screen.target = &GameObject::Create("Target").AddComponent<InputField>();
    screen.duration = &GameObject::Create("Duration").AddComponent<InputField>();
    driver.Step();

    screen.target->text = "250";
    // With a duration of 0 the number reaches its target without passing through values in
    // between, so two frames are enough.
    screen.duration->text = "0";
    screen.UpdateText();
    driver.StepFrames(2);
    EXPECT_EQ(label.GetComponent<Text>()->text, "250");

    // The handler must catch the parse failure itself: an exception leaving UpdateText would end
    // the test here.
    screen.duration->text = "soon";
    screen.UpdateText();
    EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre(HasSubstr("\"soon\"")));
}

TEST_F(DevToolsTest, CounterScreenPutsARandomLifetimeOnTheDisplay) {
    scenes::AddCounterDisplayOnce(runtime.ActiveScene());
    auto& screen = GameObject::Create("CounterTest").AddComponent<TotalSecondsUITest>();
    screen.totalSecondsUI =
        GameObject::Find(scenes::COUNTER_DISPLAY)->GetComponent<screens::TotalSecondsUI>();
    driver.Step();
    // A fixed seed makes the run repeatable.
    Random::InitState(7);
    screen.SetTotalSeconds();
    std::int64_t seconds = screen.totalSecondsUI->_timeSpan.count();
    // Both bounds are above 2147483647, so the seconds have to stay 64-bit all the way to the
    // display.
    EXPECT_GE(seconds, 3'500'000'000);
    EXPECT_LE(seconds, 9'000'000'000);
    EXPECT_THAT(log.Texts(LogLevel::Information), ::testing::Contains(HasSubstr("seconds: ")));
    driver.StepSeconds(0.6f);  // the eased update's pause ends before the runtime does
}

// The developer scene itself, on the in-memory backend and identity provider.
class DevToolsSceneTest : public screens::testing::ScreensFixture {
  protected:
    // Opens the scene and sends a message through it; what the label shows afterwards.
    std::string OpenAndSend(const std::string& message) {
        Load(scenes::DEV_TOOLS_SCENE);
        // The profile must be filled by the sign-in before anything is sent through the scene.
        StepUntil([] { return backend::PlayerData::instance().initialized(); });
        Find("Value")->GetComponent<InputField>()->text = message;
        Press("Send");
        Text& label = *Find("Result")->GetComponent<Text>();
        // A dialog ends the wait too, so a failed call returns an empty string soon and the
        // caller's comparison fails.
        StepUntil([&] { return !label.text.empty() || VisibleDialog() != nullptr; });
        return label.text;
    }
};

TEST_F(DevToolsSceneTest, SignsInThroughThePickerAndThenWithTheRememberedAccount) {
    EXPECT_EQ(OpenAndSend("第一次"), "第一次");
    // The picker's count is the evidence: the first start shows it once, and it must still be 1
    // after the second start.
    EXPECT_EQ(picker->shown, 1);
    EXPECT_EQ(backend::PlayerData::instance().displayName, "alice");

    // A later start of the program: the profile is empty, the device remembers the account.
    backend::PlayerData::instance() = backend::PlayerData();
    EXPECT_EQ(OpenAndSend("又来了"), "又来了");
    EXPECT_EQ(picker->shown, 1);
}

TEST_F(DevToolsSceneTest, ClosingThePickerSaysSoAndCallsNothing) {
    InstallPicker("");
    // OpenAndSend would be no use here, as it waits for a profile that a closed picker never
    // fills.
    Load(scenes::DEV_TOOLS_SCENE);
    ASSERT_TRUE(StepUntil([] { return VisibleDialog() != nullptr; }));
    EXPECT_EQ(DialogText(), "登录失败 ");
    EXPECT_FALSE(backend::PlayerData::instance().initialized());
}

}  // namespace
}  // namespace frogjump::devtools::testing
