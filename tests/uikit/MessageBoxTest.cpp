/*
 * Exercises the message box through its static Show, with real clicks and frame steps standing in
 * for the user and the passing of time. Requests are made first and their tasks kept; Dialog()
 * then gives the one on screen, a click answers it, and a driver step lets the waiting coroutines
 * run before results are read. The line of requests is static and so shared between tests, and the
 * fixture's TearDown answers what a test leaves on screen. The scene tests swap or remove the
 * canvas to see which requests survive and which fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Lifetime.h"
#include "platform/ui/LayoutElement.h"
#include "tests/uikit/UiKitFixture.h"

namespace frogjump::uikit::testing {
namespace {

using namespace platform;
using ::testing::ThrowsMessage;

class MessageBoxTest : public UiKitFixture {};

// Awaits one request and keeps what came back: the answer, or the error's message.
Task<> AwaitAnswer(Task<MessageBoxResult> request, std::vector<std::string>& outcomes) {
    // A failed request rethrows at the co_await, so both endings land in the same list and a test
    // can compare them as text.
    try {
        MessageBoxResult result = co_await request;
        outcomes.push_back("answer " + std::to_string(static_cast<int>(result)));
    } catch (const std::exception& error) {
        outcomes.push_back(std::string("error ") + error.what());
    }
}

TEST_F(MessageBoxTest, BackToBackRequestsAreShownOneAtATimeInCallOrder) {
    const std::vector<MessageBoxResult> answers{MessageBoxResult::Ok, MessageBoxResult::Cancel,
                                                MessageBoxResult::Cancel, MessageBoxResult::Ok,
                                                MessageBoxResult::Cancel};
    // All five requests are in line before the first click. The first is on screen as soon as its
    // Show returns, since Dialog() is read below without a step in between.
    std::vector<Task<MessageBoxResult>> requests;
    for (size_t i = 0; i < answers.size(); ++i) {
        requests.push_back(
            MessageBox::Show("message " + std::to_string(i), "", MessageBoxButton::OkCancel));
    }
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Dialog().messageBoxText->text, "message " + std::to_string(i));
        // The request on screen and those behind it must all be pending: at i = 1 that is requests
        // 1 to 4, while request 0 has been answered.
        for (size_t later = i; later < requests.size(); ++later) {
            EXPECT_FALSE(requests[later].IsCompleted());
        }
        Button& button = answers[i] == MessageBoxResult::Ok ? *Dialog().ok : *Dialog().cancel;
        button.Click();
        driver.Step();
        ASSERT_TRUE(requests[i].IsCompleted());
        EXPECT_EQ(requests[i].Result(), answers[i]);
    }
    // The last answer only deactivates the dialog, so null here also shows that an inactive dialog
    // is not found by name.
    EXPECT_EQ(VisibleDialog(), nullptr);
}

// The two requests differ in text, caption and buttons, so anything Display fails to reset for the
// second would show up as a leftover of the first.
TEST_F(MessageBoxTest, RequestMadeWhileADialogIsUpWaitsAndThenRestylesTheDialog) {
    Task<MessageBoxResult> first = MessageBox::Show("first", "提示", MessageBoxButton::OkCancel);
    MessageBox& dialog = Dialog();
    Task<MessageBoxResult> second = MessageBox::Show("second", "", MessageBoxButton::Ok);
    // Several idle frames pass to show that time alone does not bring the second request forward;
    // only an answer does.
    driver.StepFrames(3);

    EXPECT_EQ(dialog.messageBoxText->text, "first");
    EXPECT_EQ(dialog.caption->text, "提示");
    EXPECT_TRUE(dialog.captionBanner->IsEnabled());
    EXPECT_TRUE(dialog.cancel->GetGameObject().IsActiveSelf());

    dialog.ok->Click();
    driver.Step();
    ASSERT_EQ(&Dialog(), &dialog) << "the scene's dialog is reused";
    EXPECT_EQ(dialog.messageBoxText->text, "second");
    EXPECT_EQ(dialog.caption->text, "");
    EXPECT_FALSE(dialog.captionBanner->IsEnabled()) << "an empty caption hides the banner";
    EXPECT_FALSE(dialog.cancel->GetGameObject().IsActiveSelf()) << "Ok hides the Cancel button";
    EXPECT_TRUE(dialog.ok->GetGameObject().IsActiveSelf());
    EXPECT_FALSE(second.IsCompleted());
}

TEST_F(MessageBoxTest, EachButtonAnswersWithItsOwnResult) {
    struct Case {
        MessageBoxButton button;
        bool pressCancel;
        // The enum's numeric value, as AwaitAnswer prints it: 0 for Ok and 1 for Cancel.
        int expected;
    };
    for (Case c :
         {Case{MessageBoxButton::OkCancel, true, 1}, Case{MessageBoxButton::OkCancel, false, 0},
          Case{MessageBoxButton::Ok, false, 0}}) {
        SCOPED_TRACE(c.expected);
        std::vector<std::string> outcomes;
        // The forgotten coroutine writes to `outcomes` by reference, so it has to finish within
        // this pass; the click and the step below see to that.
        AwaitAnswer(MessageBox::Show("question", "", c.button), outcomes).Forget();
        (c.pressCancel ? Dialog().cancel : Dialog().ok)->Click();
        driver.Step();
        EXPECT_THAT(outcomes, ::testing::ElementsAre("answer " + std::to_string(c.expected)));
        EXPECT_EQ(VisibleDialog(), nullptr);
    }
}

TEST_F(MessageBoxTest, FirstRequestAfterASceneChangeMakesANewDialogUnderTheNewCanvas) {
    Task<MessageBoxResult> before = MessageBox::Show("before", "", MessageBoxButton::Ok);
    Ref<GameObject> oldDialog = &Dialog().GetGameObject();
    // Answered before the scene goes, so nothing is left in line to be shown again and the next
    // dialog can only come from the new request.
    Dialog().ok->Click();
    LoadScene(SCENE_WITH_CANVAS);
    // A Ref tests false once its object is destroyed. The class's own reference to the live dialog
    // empties the same way, which makes the next Show copy the template again.
    EXPECT_FALSE(oldDialog);

    Task<MessageBoxResult> after = MessageBox::Show("after", "", MessageBoxButton::Ok);
    MessageBox& dialog = Dialog();
    EXPECT_EQ(dialog.GetTransform().Parent(), &Canvas()->GetTransform());
    EXPECT_EQ(dialog.GetGameObject().GetScene().Name(), SCENE_WITH_CANVAS);
    EXPECT_EQ(dialog.messageBoxText->text, "after");
    EXPECT_EQ(before.Result(), MessageBoxResult::Ok);
}

// Destroying the dialog ends its display without answering the request. That request is still at
// the front, so it comes back with its own text, caption and buttons, and "waiting" keeps its
// place behind it.
TEST_F(MessageBoxTest, RequestOnScreenWhenItsSceneUnloadsIsShownAgainInTheNextScene) {
    Task<MessageBoxResult> shown = MessageBox::Show("shown", "标题", MessageBoxButton::OkCancel);
    Task<MessageBoxResult> waiting = MessageBox::Show("waiting", "", MessageBoxButton::Ok);
    LoadScene(SCENE_WITH_CANVAS);
    driver.Step();

    MessageBox& dialog = Dialog();
    EXPECT_EQ(dialog.GetGameObject().GetScene().Name(), SCENE_WITH_CANVAS);
    EXPECT_EQ(dialog.messageBoxText->text, "shown");
    EXPECT_EQ(dialog.caption->text, "标题");
    EXPECT_TRUE(dialog.cancel->GetGameObject().IsActiveSelf());
    EXPECT_FALSE(shown.IsCompleted());

    dialog.cancel->Click();
    driver.Step();
    EXPECT_EQ(shown.Result(), MessageBoxResult::Cancel);
    EXPECT_EQ(Dialog().messageBoxText->text, "waiting");
    Dialog().ok->Click();
    driver.Step();
    EXPECT_EQ(waiting.Result(), MessageBoxResult::Ok);
}

// With no canvas, showing the first request again throws, which fails it and takes it out of the
// line. The second then reaches the front and fails the same way, instead of waiting for a dialog
// that cannot be made.
TEST_F(MessageBoxTest, RequestsLostToASceneWithoutCanvasFailAndLaterOnesStillAppear) {
    Task<MessageBoxResult> shown = MessageBox::Show("shown", "", MessageBoxButton::Ok);
    Task<MessageBoxResult> waiting = MessageBox::Show("waiting", "", MessageBoxButton::Ok);
    LoadScene(SCENE_WITHOUT_CANVAS);
    driver.StepFrames(2);
    EXPECT_THAT([&] { shown.Result(); }, ThrowsMessage<std::runtime_error>("canvas == null"));
    EXPECT_THAT([&] { waiting.Result(); }, ThrowsMessage<std::runtime_error>("canvas == null"));

    LoadScene(SCENE_WITH_CANVAS);
    // Appears at once only if both failed requests have left the line; otherwise this one would
    // still be queued behind them.
    Task<MessageBoxResult> later = MessageBox::Show("later", "", MessageBoxButton::Ok);
    EXPECT_EQ(Dialog().messageBoxText->text, "later");
}

TEST_F(MessageBoxTest, ShowWithoutCanvasFailsWithCanvasNullAndLeavesTheLine) {
    // The step after this lets the canvas go before Show looks for it.
    Destroy(*Canvas());
    driver.Step();
    std::vector<std::string> outcomes;
    AwaitAnswer(MessageBox::Show("lost", "", MessageBoxButton::Ok), outcomes).Forget();
    driver.Step();
    EXPECT_THAT(outcomes, ::testing::ElementsAre("error canvas == null"));
    // A copy starts at the top level of the scene, so one made before the canvas was found missing
    // would turn up among these roots.
    for (GameObject* root : runtime.ActiveScene().RootObjects()) {
        EXPECT_NE(root->Name(), "MessageBox") << "a failed request leaves no stray dialog behind";
    }

    // The same scene gets a canvas back without a reload, so the next request succeeds only if the
    // failed one left nothing behind in the line.
    scenes::AddCanvas(runtime.ActiveScene());
    Task<MessageBoxResult> later = MessageBox::Show("later", "", MessageBoxButton::Ok);
    EXPECT_EQ(Dialog().messageBoxText->text, "later");
    EXPECT_EQ(Dialog().GetTransform().Parent(), &Canvas()->GetTransform());
}

TEST_F(MessageBoxTest, ContentFormShowsTheElementInTheContentArea) {
    GameObject& picture = GameObject::Create("Picture");
    auto& pictureRect = picture.AddComponent<RectTransform>();
    // The offsets give a height of 60 - (-60) = 120, the minimum height expected of the content
    // area below. The odd position and scale are there to be reset when the element is placed in
    // the dialog.
    pictureRect.offsetMin = {-100, -60};
    pictureRect.offsetMax = {100, 60};
    picture.GetTransform().SetLocalPosition({30, 40, 0});
    picture.GetTransform().SetLocalScale({2, 2, 2});

    Task<MessageBoxResult> withContent =
        MessageBox::Show(Ref<RectTransform>(pictureRect), "", MessageBoxButton::Ok);
    MessageBox& dialog = Dialog();
    EXPECT_FALSE(dialog.messageBoxText->GetGameObject().IsActiveSelf());
    EXPECT_TRUE(dialog.messageBoxContent->GetGameObject().IsActiveSelf());
    EXPECT_EQ(picture.GetTransform().Parent(), &dialog.messageBoxContent->GetTransform());
    EXPECT_EQ(picture.GetTransform().LocalPosition(), Vector3::Zero());
    EXPECT_EQ(picture.GetTransform().LocalScale(), Vector3::One());
    EXPECT_FLOAT_EQ(dialog.messageBoxContent->GetComponent<LayoutElement>()->minHeight, 120);

    dialog.ok->Click();
    driver.Step();
    // The same dialog now has to switch back from content to text, which is why the old `dialog`
    // reference can still be used for the checks.
    Task<MessageBoxResult> withText = MessageBox::Show("text", "", MessageBoxButton::Ok);
    EXPECT_TRUE(dialog.messageBoxText->GetGameObject().IsActiveSelf());
    EXPECT_FALSE(dialog.messageBoxContent->GetGameObject().IsActiveSelf());
}

TEST_F(MessageBoxTest, ContentDestroyedBeforeItsTurnFailsOnlyItsOwnRequest) {
    Task<MessageBoxResult> first = MessageBox::Show("first", "", MessageBoxButton::Ok);
    GameObject& picture = GameObject::Create("Picture");
    // The request holds only a Ref, which does not keep the picture alive while it waits in line.
    Task<MessageBoxResult> withContent = MessageBox::Show(
        Ref<RectTransform>(picture.AddComponent<RectTransform>()), "", MessageBoxButton::Ok);
    Task<MessageBoxResult> last = MessageBox::Show("last", "", MessageBoxButton::Ok);
    // Destroyed while "first" is still on screen. The content is checked when its turn comes, not
    // when Show is called, so the failure appears only after the click below.
    Destroy(picture);
    driver.Step();

    Dialog().ok->Click();
    driver.Step();
    EXPECT_THAT([&] { withContent.Result(); },
                ThrowsMessage<std::invalid_argument>("The message box content no longer exists"));
    // One answer moves the line on by two places: the content request fails on its turn and "last"
    // is shown in its stead.
    EXPECT_EQ(Dialog().messageBoxText->text, "last");
}

}  // namespace
}  // namespace frogjump::uikit::testing
