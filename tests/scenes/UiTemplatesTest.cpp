/*
 * Checks the dialog and busy-indicator templates as they come out on a canvas: that a copy's
 * references point into the copy, that overlays fill the canvas, and that presses reach the right
 * widget. The fixture registers the templates and adds a canvas, Show calls then put up objects
 * which the tests find by name, and teardown answers a dialog still open.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "scenes/CanvasRoot.h"
#include "scenes/UiTemplates.h"
#include "tests/platform/RuntimeFixture.h"
#include "uikit/LoadingIndicator.h"
#include "uikit/MessageBox.h"

namespace frogjump::scenes::testing {
namespace {

using namespace platform;
using uikit::LoadingIndicator;
using uikit::MessageBox;
using uikit::MessageBoxButton;
using uikit::MessageBoxResult;

class UiTemplatesTest : public platform::testing::RuntimeFixture {
  protected:
    UiTemplatesTest() { RegisterUiTemplates(); }

    // Every test answers its dialogs: the line of requests outlives the runtime.
    void TearDown() override {
        // An unanswered request would still stand in line in the next test. The step gives the
        // answer a frame to take effect.
        if (GameObject* dialog = GameObject::Find("MessageBox")) {
            dialog->GetComponent<MessageBox>()->OnOkClicked();
            driver.Step();
        }
    }

    static bool IsInside(const Component& widget, const GameObject& root) {
        // Climbs from the widget's own transform through its parents, so a component on the root
        // itself counts as inside. Objects are compared by address, which tells a copy from its
        // template even when names match.
        for (const Transform* node = &widget.GetTransform(); node != nullptr;
             node = node->Parent()) {
            if (&node->GetGameObject() == &root) {
                return true;
            }
        }
        return false;
    }

    static Vector2 Center(const RectTransform& rect) {
        std::array<Vector2, 4> corners = rect.ScreenCorners();
        // Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (0, 0) and (100,
        // 40) give (50, 20).
        return (corners[0] + corners[2]) * 0.5f;
    }

    Canvas& canvas = *AddCanvas(runtime.ActiveScene()).GetComponent<Canvas>();
};

TEST_F(UiTemplatesTest, DialogCopyRefersToItsOwnWidgets) {
    Task<MessageBoxResult> request = MessageBox::Show("text", "title", MessageBoxButton::OkCancel);
    GameObject& dialog = *GameObject::Find("MessageBox");
    MessageBox& box = *dialog.GetComponent<MessageBox>();
    // The references are held as plain Component pointers so that one loop can check widgets of
    // different types.
    const std::array<const Component*, 6> widgets{box.ok.Get(),
                                                  box.cancel.Get(),
                                                  box.messageBoxText.Get(),
                                                  box.messageBoxContent.Get(),
                                                  box.caption.Get(),
                                                  box.captionBanner.Get()};
    for (const Component* widget : widgets) {
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(IsInside(*widget, dialog)) << widget->GetGameObject().Name();
    }
}

TEST_F(UiTemplatesTest, OverlaysCoverTheCanvasExactlyAtAnyScaleFactor) {
    SceneManager::Register("UiTemplatesTest.Canvas", [](Scene& scene) { AddCanvas(scene); });
    for (float scaleFactor : {1.0f, 2.5f}) {
        SCOPED_TRACE(scaleFactor);
        // A fresh scene, so that each scale factor gets overlays made under it.
        SceneManager::LoadScene("UiTemplatesTest.Canvas");
        driver.Step();
        // The factor is set before the overlays are shown, and the same corners are expected for 1
        // and 2.5: an overlay that kept a size made for factor 1 would miss the far corner at 2.5.
        GameObject::Find("Canvas")->GetComponent<Canvas>()->SetScaleFactor(scaleFactor);
        Task<MessageBoxResult> request = MessageBox::Show("text", "", MessageBoxButton::Ok);
        LoadingIndicator::Show();
        for (const char* overlay : {"MessageBox", "LoadingIndicator"}) {
            SCOPED_TRACE(overlay);
            std::array<Vector2, 4> corners =
                GameObject::Find(overlay)->GetComponent<RectTransform>()->ScreenCorners();
            EXPECT_EQ(corners[0], Vector2(0, 0));
            EXPECT_EQ(corners[2], Vector2(CANVAS_WIDTH, CANVAS_HEIGHT));
        }
        LoadingIndicator::Hide();
        // Each round answers its own dialog, as the next round's request would otherwise wait
        // behind it.
        GameObject::Find("MessageBox")->GetComponent<MessageBox>()->OnOkClicked();
        driver.Step();
    }
}

TEST_F(UiTemplatesTest, PressWhereAButtonIsDrawnAnswersTheDialogUnlessTheIndicatorCoversIt) {
    Task<MessageBoxResult> request = MessageBox::Show("text", "", MessageBoxButton::OkCancel);
    MessageBox& box = *GameObject::Find("MessageBox")->GetComponent<MessageBox>();
    // Both points are taken while the dialog is up and come from the drawn rectangles, so the test
    // ties the hit area to what the player sees.
    Vector2 cancelPoint = Center(*box.cancel->GetComponent<RectTransform>());
    Vector2 okPoint = Center(*box.ok->GetComponent<RectTransform>());
    EXPECT_EQ(canvas.SelectableAt(okPoint), box.ok.Get());

    LoadingIndicator::Show();
    EXPECT_EQ(canvas.SelectableAt(cancelPoint), nullptr) << "the busy overlay takes the press";
    LoadingIndicator::Hide();

    Selectable* pressed = canvas.SelectableAt(cancelPoint);
    ASSERT_EQ(pressed, box.cancel.Get());
    pressed->Click();
    // The step lets the click's answer reach the request before Result is read.
    driver.Step();
    EXPECT_EQ(request.Result(), MessageBoxResult::Cancel);
}

TEST_F(UiTemplatesTest, SpinnerIsADrawnImageInsideTheIndicator) {
    LoadingIndicator::Show();
    GameObject& indicator = *GameObject::Find("LoadingIndicator");
    const LoadingIndicator& component = *indicator.GetComponent<LoadingIndicator>();
    ASSERT_TRUE(component.circle);
    EXPECT_TRUE(IsInside(*component.circle, indicator));
    const Image* image = component.circle->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->sprite, nullptr);
    EXPECT_FLOAT_EQ(component.interval, 0.1f);
}

}  // namespace
}  // namespace frogjump::scenes::testing
