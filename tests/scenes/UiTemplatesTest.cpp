/*
 * Shows the message box and the busy overlay built from the registered UI templates and checks
 * their wiring, their geometry and where presses land. The fixture puts a canvas into the active
 * scene; a test then shows an overlay, finds it by object name and reads its components. Because
 * lookups go by name, one dialog is answered before the next is inspected. DialogFitTest adds the
 * measuring: it steps a frame for layout, then compares the panel, the scrolling body and the
 * bars.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMetrics.h"
#include "scenes/CanvasRoot.h"
#include "scenes/UiElement.h"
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
    // The canvas member is initialised before this body runs, so the canvas is already in the
    // scene when the templates are registered.
    UiTemplatesTest() { RegisterUiTemplates(); }

    // Every test answers its dialogs: the line of requests outlives the runtime.
    void TearDown() override {
        // Covers a test that ends, or stops at a failed ASSERT, with its dialog still up; the step
        // lets the answer be processed while the runtime exists.
        if (GameObject* dialog = GameObject::Find("MessageBox")) {
            dialog->GetComponent<MessageBox>()->OnOkClicked();
            driver.Step();
        }
    }

    // Climbs from the widget through its parents and compares object addresses, so a widget of the
    // same name under another root does not count. The walk starts at the widget's own object, so
    // a root is inside itself.
    static bool IsInside(const Component& widget, const GameObject& root) {
        for (const Transform* node = &widget.GetTransform(); node != nullptr;
             node = node->Parent()) {
            if (&node->GetGameObject() == &root) {
                return true;
            }
        }
        return false;
    }

    // Corners 0 and 2 lie diagonally opposite, so their mean is the middle: (10, 20) and (110, 60)
    // give (60, 40).
    static Vector2 Center(const RectTransform& rect) {
        std::array<Vector2, 4> corners = rect.ScreenCorners();
        return (corners[0] + corners[2]) * 0.5f;
    }

    Canvas& canvas = *AddCanvas(runtime.ActiveScene()).GetComponent<Canvas>();
};

TEST_F(UiTemplatesTest, DialogCopyRefersToItsOwnWidgets) {
    Task<MessageBoxResult> request = MessageBox::Show("text", "title", MessageBoxButton::OkCancel);
    GameObject& dialog = *GameObject::Find("MessageBox");
    MessageBox& box = *dialog.GetComponent<MessageBox>();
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
    // The expected corners are the same for both factors: an overlay stretched by the factor would
    // reach 2.5 times CANVAS_WIDTH in the second round.
    for (float scaleFactor : {1.0f, 2.5f}) {
        SCOPED_TRACE(scaleFactor);
        // A fresh scene, so that each scale factor gets overlays made under it.
        SceneManager::LoadScene("UiTemplatesTest.Canvas");
        driver.Step();
        // The fixture's canvas member belongs to the scene that was active at the start, so the
        // new canvas is looked up by name. The factor is set before either overlay is made.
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
        GameObject::Find("MessageBox")->GetComponent<MessageBox>()->OnOkClicked();
        driver.Step();
    }
}

TEST_F(UiTemplatesTest, PressWhereAButtonIsDrawnAnswersTheDialogUnlessTheIndicatorCoversIt) {
    Task<MessageBoxResult> request = MessageBox::Show("text", "", MessageBoxButton::OkCancel);
    MessageBox& box = *GameObject::Find("MessageBox")->GetComponent<MessageBox>();
    // Both points are taken before the indicator comes up, so the same cancel point can be tried
    // with the overlay and again without it.
    Vector2 cancelPoint = Center(*box.cancel->GetComponent<RectTransform>());
    Vector2 okPoint = Center(*box.ok->GetComponent<RectTransform>());
    EXPECT_EQ(canvas.SelectableAt(okPoint), box.ok.Get());

    LoadingIndicator::Show();
    EXPECT_EQ(canvas.SelectableAt(cancelPoint), nullptr) << "the busy overlay takes the press";
    LoadingIndicator::Hide();

    Selectable* pressed = canvas.SelectableAt(cancelPoint);
    ASSERT_EQ(pressed, box.cancel.Get());
    pressed->Click();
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

// What a shown dialog looks like once laid out, in canvas units.
struct DialogShape {
    Rect panel;
    Rect body;
    // The furthest the body can scroll; 0 means that the whole text fits.
    float scrollable;
};

class DialogFitTest : public UiTemplatesTest {
  protected:
    DialogShape ShowAndLayOut(const std::string& text) {
        // No test awaits this answer, so the task is let go. The step must come before the shape
        // is read, as the rectangles are those of a finished layout.
        MessageBox::Show(text, "标题", MessageBoxButton::OkCancel).Forget();
        driver.Step();
        return Shape();
    }
    static MessageBox& Box() { return *GameObject::Find("MessageBox")->GetComponent<MessageBox>(); }
    static DialogShape Shape() {
        auto rect = [](const char* name) {
            return GameObject::Find(name)->GetComponent<RectTransform>()->LayoutRect();
        };
        const auto& scroll = *GameObject::Find("Body")->GetComponent<ScrollRect>();
        return {rect("Panel"), rect("Body"), scroll.MaxScroll()};
    }
    static bool Overlap(const Rect& a, const Rect& b) {
        // Strict comparisons let edges touch: a body from 0 to 10 and a bar from 10 to 20 do not
        // overlap, since 10 < 10 is false.
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    }
    static void ExpectBodyClearOfTheBars() {
        auto screen = [](const char* name) {
            auto corners = GameObject::Find(name)->GetComponent<RectTransform>()->ScreenCorners();
            // Turns two opposite corners into origin and size: (10, 20) and (110, 60) become x 10,
            // y 20, width 100, height 40. Screen corners give the body and the bars one common
            // space.
            return Rect{corners[0].x, corners[0].y, corners[2].x - corners[0].x,
                        corners[2].y - corners[0].y};
        };
        for (const char* bar : {"CaptionBanner", "Ok", "Cancel"}) {
            if (GameObject::Find(bar) != nullptr) {  // the ones shown
                EXPECT_FALSE(Overlap(screen("Body"), screen(bar))) << bar;
            }
        }
    }
    static std::string Repeated(const std::string& text, int times) {
        std::string repeated;
        for (int i = 0; i < times; ++i) {
            repeated += text;
        }
        return repeated;
    }
};

TEST_F(DialogFitTest, ThePanelGrowsWithItsTextThenTheBodyScrolls) {
    DialogShape shortText = ShowAndLayOut("网络不好");
    EXPECT_EQ(shortText.scrollable, 0);
    ExpectBodyClearOfTheBars();
    Box().OnOkClicked();

    // The phrase has 13 characters, so this text has 117 and the huge one below has 2600.
    DialogShape news = ShowAndLayOut(Repeated("今晚八点服务器维护一小时，", 9));
    EXPECT_GT(news.panel.height, shortText.panel.height);
    EXPECT_EQ(news.scrollable, 0) << "it fits the screen, so the whole text shows";
    // The text is measured at the width the body really got; the half unit allows for rounding.
    EXPECT_GE(news.body.height, TextHeight(*Box().messageBoxText, news.body.width) - 0.5f);
    ExpectBodyClearOfTheBars();
    Box().OnOkClicked();

    DialogShape huge = ShowAndLayOut(Repeated("今晚八点服务器维护一小时，", 200));
    Rect screen = canvas.CanvasRect();
    EXPECT_LE(huge.panel.height, screen.height);
    EXPECT_GT(huge.panel.height, screen.height * 0.8f) << "most of the screen";
    EXPECT_GT(huge.scrollable, 0);
    ExpectBodyClearOfTheBars();
    Box().OnOkClicked();
    driver.Step();
}

TEST_F(DialogFitTest, ALandscapeScreenHoldsTheDialogToo) {
    // Swaps the sides before the dialog is made, so the screen is CANVAS_WIDTH tall and that
    // becomes the limit for the panel.
    canvas.SetScreenSize({CANVAS_HEIGHT, CANVAS_WIDTH});
    DialogShape huge = ShowAndLayOut(Repeated("今晚八点服务器维护一小时，", 200));
    EXPECT_LE(huge.panel.height, CANVAS_WIDTH);
    EXPECT_GT(huge.scrollable, 0);
    ExpectBodyClearOfTheBars();
    Box().OnOkClicked();
    driver.Step();
}

TEST_F(DialogFitTest, ContentGrowsThePanelByItsMinimumHeight) {
    // The offsets around the centre anchor span 200 by 900 units, from -450 to 450 in height, and
    // the body must keep those 900.
    RectTransform& element = AddUiElement(*GameObject::Find("Canvas"), "Element", {0.5f, 0.5f},
                                          {0.5f, 0.5f}, {-100, -450}, {100, 450});
    MessageBox::Show(element, "", MessageBoxButton::Ok).Forget();
    driver.Step();
    DialogShape shape = Shape();
    EXPECT_GE(shape.body.height, 900 - 0.5f);
    ExpectBodyClearOfTheBars();
    Box().OnOkClicked();
    driver.Step();
}

}  // namespace
}  // namespace frogjump::scenes::testing
