/*
 * Tests the loading indicator that the static Show() and Hide() create and switch under the
 * scene's canvas. Indicator() looks it up there by name each time, so it follows a scene change
 * and gives null before the first call; ExpectTurnedBy() compares the rotation of its circle with
 * an expected angle.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/Lifetime.h"
#include "tests/uikit/UiKitFixture.h"
#include "uikit/LoadingIndicator.h"

namespace frogjump::uikit::testing {
namespace {

using namespace platform;
using ::testing::ThrowsMessage;

class LoadingIndicatorTest : public UiKitFixture {
  protected:
    // The scene's indicator, shown or not; none before the first Show or Hide.
    static LoadingIndicator* Indicator() {
        Transform* found = Canvas()->GetTransform().Find("LoadingIndicator");
        return found ? found->GetGameObject().GetComponent<LoadingIndicator>() : nullptr;
    }

    static void ExpectTurnedBy(float degrees) {
        Quaternion expected = Quaternion::Euler(0, 0, degrees);
        Quaternion actual = Indicator()->circle->GetTransform().LocalRotation();
        // q and -q are the same turn.
        float dot = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z +
                    expected.w * actual.w;
        // For unit quaternions the dot product is the cosine of half the angle between the two
        // turns, so being one step of 30 degrees off gives about 0.966 and fails.
        EXPECT_NEAR(std::abs(dot), 1.0f, 1e-5f) << "expected a turn of " << degrees;
    }
};

TEST_F(LoadingIndicatorTest, ShowTwiceAndHideOnceHidesIt) {
    LoadingIndicator::Show();
    LoadingIndicator::Show();
    ASSERT_NE(Indicator(), nullptr);
    EXPECT_TRUE(Indicator()->GetGameObject().IsActiveSelf());
    // Calls of Show() are not counted: one Hide() undoes both.
    LoadingIndicator::Hide();
    EXPECT_FALSE(Indicator()->GetGameObject().IsActiveSelf());
}

TEST_F(LoadingIndicatorTest, HideBeforeAnyShowMakesAHiddenIndicator) {
    LoadingIndicator::Hide();
    ASSERT_NE(Indicator(), nullptr);
    EXPECT_FALSE(Indicator()->GetGameObject().IsActiveSelf());
}

TEST_F(LoadingIndicatorTest, ShowPutsItAboveTheMessageBoxAgainAndAgain) {
    Task<MessageBoxResult> request = MessageBox::Show("question", "", MessageBoxButton::Ok);
    LoadingIndicator::Show();
    Transform& indicator = Indicator()->GetTransform();
    EXPECT_GT(indicator.SiblingIndex(), Dialog().GetTransform().SiblingIndex());

    // A child added later lands above the indicator, and the next Show() has to move the indicator
    // to the last place again.
    GameObject& later = GameObject::Create("Later");
    later.GetTransform().SetParent(&Canvas()->GetTransform());
    ASSERT_LT(indicator.SiblingIndex(), later.GetTransform().SiblingIndex());
    LoadingIndicator::Show();
    EXPECT_EQ(indicator.SiblingIndex(), Canvas()->GetTransform().ChildCount() - 1);
}

TEST_F(LoadingIndicatorTest, ShowAgainRestartsTheStepTimer) {
    LoadingIndicator::Show();
    driver.Step(0.06f);
    LoadingIndicator::Show();
    // 0.12 s have passed since the first Show() but only 0.06 s since the second, too little for a
    // step; the next 0.06 s complete it.
    driver.Step(0.06f);
    ExpectTurnedBy(0);
    driver.Step(0.06f);
    ExpectTurnedBy(-30);
}

TEST_F(LoadingIndicatorTest, SpinnerStepsOncePerIntervalAndOnlyOnceInALongFrame) {
    LoadingIndicator::Show();
    // A full second gives a single step of -30 degrees. After it 0.05 s is too short for another,
    // while 0.05 + 0.06 = 0.11 s is enough.
    driver.Step(1.0f);
    ExpectTurnedBy(-30);
    driver.Step(0.05f);
    ExpectTurnedBy(-30);
    driver.Step(0.06f);
    ExpectTurnedBy(-60);
    LoadingIndicator::Hide();
    // The spinner keeps its angle while hidden, however long the frame.
    driver.Step(1.0f);
    ExpectTurnedBy(-60);
}

TEST_F(LoadingIndicatorTest, WithoutCanvasShowAndHideFailWithCanvasNull) {
    Destroy(*Canvas());
    // Lets the destruction take effect before the calls look for a canvas.
    driver.Step();
    EXPECT_THAT([] { LoadingIndicator::Show(); },
                ThrowsMessage<std::runtime_error>("canvas == null"));
    EXPECT_THAT([] { LoadingIndicator::Hide(); },
                ThrowsMessage<std::runtime_error>("canvas == null"));
}

TEST_F(LoadingIndicatorTest, EachSceneGetsItsOwnIndicatorUnderItsCanvas) {
    LoadingIndicator::Show();
    Ref<LoadingIndicator> first = Indicator();
    LoadScene(SCENE_WITH_CANVAS);
    // The first indicator went with its scene, so the next Show() has to make another.
    EXPECT_FALSE(first);
    LoadingIndicator::Show();
    ASSERT_NE(Indicator(), nullptr);
    EXPECT_EQ(Indicator()->GetGameObject().GetScene().Name(), SCENE_WITH_CANVAS);
}

}  // namespace
}  // namespace frogjump::uikit::testing
