/*
 * Checks how a Canvas scales, sorts, hit-tests and lays out small trees built with UiTree.
 * Elements are placed in canvas units, while ScreenCorners() and HitTest() speak in screen pixels,
 * y upwards; the two agree while the scale factor is 1 and no safe area is set. HitTest() returns
 * the topmost object that shows an image or text, and SelectableAt() goes on from there to the
 * button it belongs to. Changes to the tree show in the next query without a layout pass;
 * UpdateLayout() matters only to the layout controllers in the last test.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutController.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiTree.h"

namespace frogjump::platform {
namespace {

using test::UiTree;

// A screen of 1000x2000 pixels at factor 2 leaves a canvas of 500x1000 units, which a fully
// stretched element must map back onto the whole screen.
TEST(CanvasScale, OneCanvasUnitIsScaleFactorPixels) {
    UiTree tree;
    tree.canvas.SetScreenSize({1000, 2000});
    tree.canvas.SetScaleFactor(2);
    EXPECT_EQ(tree.canvas.CanvasRect(), (Rect{0, 0, 500, 1000}));

    RectTransform& full =
        UiTree::AddElement(tree.canvasObject, "Full", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    RectTransform& box = UiTree::AddElement(tree.canvasObject, "Box", {0.5f, 0.5f}, {0.5f, 0.5f},
                                            {-50, -50}, {50, 50});
    EXPECT_EQ(full.ScreenCorners()[2], (Vector2{1000, 2000}));
    // The anchor is the canvas's middle, (250, 500) units. Less 50 that is (200, 450), or (400,
    // 900) in pixels; plus 50 it is (300, 550), or (600, 1100).
    EXPECT_EQ(box.ScreenCorners()[0], (Vector2{400, 900}));
    EXPECT_EQ(box.ScreenCorners()[2], (Vector2{600, 1100}));

    box.GetGameObject().AddComponent<Image>();
    // (590, 1090) lies just inside the box's pixel corner at (600, 1100). The miss at x = 610
    // still falls on Full, which has no image and so catches nothing.
    EXPECT_EQ(tree.canvas.HitTest({590, 1090}), &box.GetGameObject());
    EXPECT_EQ(tree.canvas.HitTest({610, 1000}), nullptr);
}

TEST(CanvasScale, RejectsFactorsAndSizesThatCannotBeLaidOut) {
    UiTree tree;
    // NaN compares false with everything, so a plain test for "zero or less" would let it through.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_THROW(tree.canvas.SetScaleFactor(bad), std::invalid_argument) << bad;
    }
    EXPECT_THROW(tree.canvas.SetScreenSize({-1, 100}), std::invalid_argument);
    // A refused value must leave the earlier one in place, here the defaults, as nothing was set
    // successfully before.
    EXPECT_EQ(tree.canvas.ScaleFactor(), 1);
    EXPECT_EQ(tree.canvas.ScreenSize(), Canvas::DEFAULT_SCREEN_SIZE);
}

TEST(CanvasSafeArea, LayoutsKeepToItUnlessTheCanvasFillsTheScreen) {
    UiTree tree;
    tree.canvas.SetScreenSize({1000, 2000});
    tree.canvas.SetScaleFactor(2);
    // In pixels, as x, y, width and height: the area runs from y = 100 to the screen's top at
    // 2000, leaving a band of 100 pixels at the bottom.
    tree.canvas.SetSafeArea({0, 100, 1000, 1900});
    RectTransform& full =
        UiTree::AddElement(tree.canvasObject, "Full", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    full.GetGameObject().AddComponent<Image>();
    EXPECT_EQ(full.ScreenCorners()[0], (Vector2{0, 100}));
    EXPECT_EQ(full.ScreenCorners()[2], (Vector2{1000, 2000}));
    EXPECT_EQ(tree.canvas.HitTest({500, 50}), nullptr) << "the banner's band";
    EXPECT_EQ(tree.canvas.HitTest({500, 150}), &full.GetGameObject());

    // The same stretched element now reaches down to y = 0, although the safe area itself is still
    // set.
    tree.canvas.keepToSafeArea = false;
    EXPECT_EQ(full.ScreenCorners()[0], (Vector2{0, 0}));
    EXPECT_THROW(tree.canvas.SetSafeArea({0, 0, -1, 10}), std::invalid_argument);
}

// Lower orders come first in the sorted list. The two canvases of order 0 must stay as they were
// given, index 0 before index 2, which an unstable sort would not guarantee.
TEST(CanvasOrder, SortingOrderDecidesAndTiesKeepTheirOrder) {
    UiTree tree;
    std::vector<Canvas*> canvases;
    for (int order : {0, -10, 0, -20}) {
        Canvas& canvas = UiTree::AddChild(tree.canvasObject, "C").AddComponent<Canvas>();
        canvas.sortingOrder = order;
        canvases.push_back(&canvas);
    }
    // Sorts a copy, so that the indices into `canvases` still mean the order of creation.
    std::vector<Canvas*> sorted = canvases;
    Canvas::SortForDrawing(sorted);
    EXPECT_EQ(sorted, (std::vector<Canvas*>{canvases[3], canvases[1], canvases[0], canvases[2]}));
}

// Two overlapping images under the canvas, `back` drawn first.
struct Overlap : UiTree {
    Overlap() { canvas.SetScreenSize({400, 400}); }
    // Members are initialized in the order they are declared: `back` must precede `front` to be
    // the earlier sibling, and both must precede the images added to them. `back` covers 0 to 200
    // on both axes and `front` 100 to 300, so they share 100 to 200.
    RectTransform& back = AddBox(canvasObject, "Back", {0, 0}, {200, 200});
    RectTransform& front = AddBox(canvasObject, "Front", {100, 100}, {200, 200});
    Image& backImage = back.GetGameObject().AddComponent<Image>();
    Image& frontImage = front.GetGameObject().AddComponent<Image>();
};

TEST(CanvasHitTest, PicksTheLastDrawnSibling) {
    Overlap ui;
    const Vector2 both{150, 150};
    EXPECT_EQ(ui.canvas.HitTest(both), &ui.front.GetGameObject());
    EXPECT_EQ(ui.canvas.HitTest({50, 50}), &ui.back.GetGameObject());
    EXPECT_EQ(ui.canvas.HitTest({350, 50}), nullptr);

    // Moving the same element to the end of its siblings reverses the answer, so sibling order
    // decides and not order of creation.
    ui.back.GetTransform().SetAsLastSibling();
    EXPECT_EQ(ui.canvas.HitTest(both), &ui.back.GetGameObject());
}

TEST(CanvasHitTest, HiddenOrDisabledElementsLetThePressThrough) {
    Overlap ui;
    const Vector2 both{150, 150};
    ui.frontImage.SetEnabled(false);
    EXPECT_EQ(ui.canvas.HitTest(both), &ui.back.GetGameObject());
    // Enabled again first, so that the next result depends on the inactive object alone.
    ui.frontImage.SetEnabled(true);
    ui.front.GetGameObject().SetActive(false);
    EXPECT_EQ(ui.canvas.HitTest(both), &ui.back.GetGameObject());
    // The back image is itself still enabled and its object active; it drops out because an
    // ancestor is inactive.
    ui.canvasObject.SetActive(false);
    EXPECT_EQ(ui.canvas.HitTest(both), nullptr);
}

TEST(CanvasHitTest, ChildrenLieOnTopOfTheirParentAndContainersCatchNothing) {
    UiTree tree;
    tree.canvas.SetScreenSize({400, 400});
    RectTransform& container = UiTree::AddBox(tree.canvasObject, "Container", {0, 0}, {400, 400});
    RectTransform& panel = UiTree::AddBox(container.GetGameObject(), "Panel", {0, 0}, {300, 300});
    panel.GetGameObject().AddComponent<Image>();
    RectTransform& icon = UiTree::AddBox(panel.GetGameObject(), "Icon", {10, 10}, {50, 50});
    icon.GetGameObject().AddComponent<Image>();

    // The icon covers 10 to 60 within the panel, the panel 0 to 300 and the container 0 to 400. At
    // (350, 350) there is only the container, which has no image.
    EXPECT_EQ(tree.canvas.HitTest({20, 20}), &icon.GetGameObject());
    EXPECT_EQ(tree.canvas.HitTest({200, 200}), &panel.GetGameObject());
    EXPECT_EQ(tree.canvas.HitTest({350, 350}), nullptr);
}

TEST(CanvasHitTest, FollowsTheTurnedRectangle) {
    UiTree tree;
    tree.canvas.SetScreenSize({400, 400});
    RectTransform& bar = UiTree::AddBox(tree.canvasObject, "Bar", {100, 190}, {200, 20});
    bar.GetGameObject().AddComponent<Image>();
    // The bar covers x 100 to 300 and y 190 to 210 before it turns about its middle, (200, 200).
    // Afterwards the ranges are swapped, so (200, 280) hits and (280, 200) misses; a test against
    // the unturned rectangle would give the opposite.
    bar.GetTransform().SetLocalEulerAngles({0, 0, 90});

    EXPECT_EQ(tree.canvas.HitTest({200, 280}), &bar.GetGameObject());
    EXPECT_EQ(tree.canvas.HitTest({280, 200}), nullptr);
}

TEST(CanvasHitTest, PressGoesToTheButtonUnderItsLabelUnlessAnOverlayCoversIt) {
    UiTree tree;
    tree.canvas.SetScreenSize({400, 400});
    RectTransform& buttonRect = UiTree::AddBox(tree.canvasObject, "Ok", {100, 100}, {200, 80});
    buttonRect.GetGameObject().AddComponent<Image>();
    Button& button = buttonRect.GetGameObject().AddComponent<Button>();
    RectTransform& label =
        UiTree::AddElement(buttonRect.GetGameObject(), "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    label.GetGameObject().AddComponent<Text>().text = "确定";

    // The label fills the button and is drawn over it, so the plain hit is the label;
    // SelectableAt() has to climb from it to the parent's Button.
    EXPECT_EQ(tree.canvas.HitTest({150, 150}), &label.GetGameObject());
    EXPECT_EQ(tree.canvas.SelectableAt({150, 150}), &button);
    EXPECT_EQ(tree.canvas.SelectableAt({50, 50}), nullptr);

    // Added last, the overlay lies over the button. It has no button on itself or above it, so the
    // press ends there, even though its image is half transparent.
    RectTransform& overlay =
        UiTree::AddElement(tree.canvasObject, "Overlay", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    overlay.GetGameObject().AddComponent<Image>().color = {0, 0, 0, 0.5f};
    EXPECT_EQ(tree.canvas.SelectableAt({150, 150}), nullptr);
}

// Writes down the order controllers run in; each sizes its element to its parent's width.
class RecordingLayout : public LayoutController {
  public:
    // Static because AddComponent() creates the controllers without a way to hand them the list.
    // It must point at a live vector whenever a layout runs.
    static inline std::vector<std::string>* order = nullptr;
    void Layout() override {
        order->push_back(GetGameObject().Name());
        auto* rect = GetComponent<RectTransform>();
        // With both anchors at the same point, as AddBox() sets them, the width is offsetMax.x -
        // offsetMin.x, so this makes it equal to the parent's.
        rect->offsetMax.x = rect->offsetMin.x + rect->ParentRectTransform()->LayoutRect().width;
    }
};

TEST(CanvasLayout, RunsTheControllersOfActiveElementsParentsFirst) {
    UiTree tree;
    std::vector<std::string> order;
    RecordingLayout::order = &order;
    RectTransform& outer = UiTree::AddBox(tree.canvasObject, "Outer", {0, 0}, {10, 10});
    RectTransform& inner = UiTree::AddBox(outer.GetGameObject(), "Inner", {0, 0}, {1, 1});
    RectTransform& innermost = UiTree::AddBox(inner.GetGameObject(), "Innermost", {0, 0}, {1, 1});
    RectTransform& hidden = UiTree::AddBox(outer.GetGameObject(), "Hidden", {0, 0}, {1, 1});
    RectTransform& off = UiTree::AddBox(outer.GetGameObject(), "Off", {0, 0}, {1, 1});
    // Outer gets no controller and keeps its width of 10. Inner grows from 1 to 10, and Innermost
    // reaches 10 only if Inner ran before it.
    for (RectTransform* rect : {&inner, &innermost, &hidden, &off}) {
        rect->GetGameObject().AddComponent<RecordingLayout>();
    }
    // Two ways to be skipped: Hidden has an inactive object, Off an active object with a disabled
    // controller.
    hidden.GetGameObject().SetActive(false);
    off.GetGameObject().GetComponent<RecordingLayout>()->SetEnabled(false);

    tree.canvas.UpdateLayout();

    EXPECT_EQ(order, (std::vector<std::string>{"Inner", "Innermost"}));
    // The child saw its parent already laid out.
    EXPECT_EQ(innermost.Size().x, 10);
    order.clear();
    tree.canvas.SetEnabled(false);
    tree.canvas.UpdateLayout();
    EXPECT_TRUE(order.empty()) << "a disabled canvas is not drawn, nor laid out";
    // The list is a local variable, so the static pointer must not outlast the test.
    RecordingLayout::order = nullptr;
}

}  // namespace
}  // namespace frogjump::platform
