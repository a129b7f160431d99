/*
 * Lands the frog in the real game scene and watches the "+1" that appears under the "ScorePopups"
 * object. The tests follow it through its life, check that a landing back on the same stage makes
 * none, and compare its place with a perspective projection worked out by hand. The camera is
 * stopped before positions are compared, because the popup's place on screen depends on the view
 * as well as on its own rise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gameplay/SKCamera.h"
#include "gameplay/effects/ScorePopup.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/gameplay/GameSceneFixture.h"

namespace frogjump::gameplay::testing {
namespace {

class ScorePopupTest : public GameSceneTest {
  protected:
    static Transform& Layer() { return GameObject::Find("ScorePopups")->GetTransform(); }
    static Rect Screen() {
        return Layer().GetGameObject().GetComponent<RectTransform>()->FindCanvas()->CanvasRect();
    }
    // Holds the view still, so that only the "+1" itself moves on screen.
    static void StopTheCamera() {
        GameObject::Find("Main Camera")->GetComponent<SKCamera>()->SetEnabled(false);
    }
    // The middle of the two offsets is compared directly with canvas coordinates, so it relies on
    // offsets counted from the canvas's lower left. Offsets of (100, 200) and (140, 240) give
    // (120, 220).
    static Vector2 CenterOf(const GameObject& popup) {
        auto* rect = popup.GetComponent<RectTransform>();
        return (rect->offsetMin + rect->offsetMax) * 0.5f;
    }
    // Returns at the frame of the "succeed" event, so a test sees the popup at the start of its
    // life.
    void LandOnTheNextStage() {
        Vector3 offset = StagePosition(*StageManager::NextStage()) - FrogPosition();
        offset.y = 0;
        HoldAndRelease(FramesFor(offset.Magnitude()));
        ASSERT_TRUE(StepUntil([&] { return Count("succeed") > 0; }, 3));
    }
};

TEST_F(ScorePopupTest, AScoringLandingShowsAPlusOneThatRisesFadesAndGoes) {
    LandOnTheNextStage();
    StopTheCamera();
    ASSERT_EQ(Layer().ChildCount(), 1);
    GameObject& popup = Layer().GetChild(0).GetGameObject();
    auto* text = popup.GetComponent<Text>();
    EXPECT_EQ(text->text, "+1");
    EXPECT_TRUE(text->IsEnabled());
    EXPECT_EQ(text->color.a, 1);
    EXPECT_TRUE(Screen().Contains(CenterOf(popup)));

    const Vector2 firstCenter = CenterOf(popup);
    Vector2 lastCenter = firstCenter;
    float lastAlpha = text->color.a;
    float elapsed = 0;
    // Stops 0.05 s before the end of the popup's life, because popup and text refer to an object
    // that is gone afterwards.
    for (; elapsed < ScorePopup::SECONDS - 0.05f; elapsed += FrameSeconds()) {
        StepFrames(1);
        // Equal values pass, so a frame without visible change is fine, but a step down or a
        // brighter frame is not.
        ASSERT_GE(CenterOf(popup).y, lastCenter.y);
        ASSERT_LE(text->color.a, lastAlpha);
        lastCenter = CenterOf(popup);
        lastAlpha = text->color.a;
    }
    // The 5% margin covers the part of the rise still to come when the loop stops early.
    EXPECT_NEAR(lastCenter.y - firstCenter.y, ScorePopup::RISE, ScorePopup::RISE * 0.05f);
    EXPECT_NEAR(lastCenter.x, firstCenter.x, 1);
    EXPECT_LT(lastAlpha, 0.2f);

    // Steps beyond the 0.05 s left over, after which popup and text must not be used.
    StepSeconds(0.1f);
    EXPECT_EQ(Layer().ChildCount(), 0);
    EXPECT_EQ(GameObject::Find("ScorePopup"), nullptr);
}

TEST_F(ScorePopupTest, ALandingThatScoresNothingShowsNone) {
    // A one-frame hold gives so small a charge that the frog comes down on the stage it left,
    // which is reported as "same".
    HoldAndRelease(1);
    ASSERT_TRUE(StepUntil([&] { return Count("same") > 0; }, 2));
    // Gives a popup time to appear, if the landing were to make one.
    StepFrames(2);
    EXPECT_EQ(Layer().ChildCount(), 0);
}

// The "+1" stands where the camera sees the frog: with the camera looking along +z straight at
// the point over the frog, it is at the screen's centre; a unit to the side at five units away
// moves it by the perspective's share of half the screen.
TEST_F(ScorePopupTest, ItStandsWhereTheCameraSeesTheFrog) {
    LandOnTheNextStage();
    StepFrames(10);
    StopTheCamera();
    GameObject& cameraObject = *GameObject::Find("Main Camera");
    Camera& camera = *cameraObject.GetComponent<Camera>();
    Rect screen = Screen();
    // The field of view is the full vertical angle in degrees, and dividing by 360 both halves it
    // and turns it into radians. For 60 degrees this is 1 / tan(30 degrees), about 1.73.
    float focal = 1 / std::tan(camera.fieldOfView * std::numbers::pi_v<float> / 360);
    float aspect = screen.width / screen.height;

    for (float side : {0.0f, 1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        Vector3 seen = FrogPosition() + Vector3{0, ScorePopup::HEIGHT_OVER_FROG, 0};
        cameraObject.GetTransform().SetRotation(Quaternion::Identity());
        // Moving the camera by minus side puts the point side units to its right, five units
        // ahead.
        cameraObject.GetTransform().SetPosition(seen - Vector3{side, 0, 5});
        // The popup takes its place from the moved camera during a frame.
        StepFrames(1);

        ASSERT_EQ(Layer().ChildCount(), 1);
        Vector2 center = CenterOf(Layer().GetChild(0).GetGameObject());
        // With a focal of 1.73 and an aspect of 0.5, a side of 1 gives 1 + 1.73 / 0.5 / 5, about
        // 1.69 times half the width, and a side of 0 gives exactly the middle.
        float expectedX = screen.width / 2 * (1 + side * focal / aspect / 5);
        EXPECT_NEAR(center.x, expectedX, 3);
        // Above the centre by no more than the rise.
        EXPECT_GE(center.y, screen.height / 2 - 3);
        // The popup has been rising since the landing, so its height is only bounded here.
        EXPECT_LE(center.y, screen.height / 2 + ScorePopup::RISE);
    }
}

}  // namespace
}  // namespace frogjump::gameplay::testing
