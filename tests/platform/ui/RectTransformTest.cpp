/*
 * Checks the rectangle a RectTransform gets from its anchors and offsets, and where rotation,
 * scale and position then put its corners. ComputeRect() lays the element out in a rectangle
 * passed in, LayoutRect() works through the parents up to the canvas, and ScreenCorners() applies
 * the placement on top of that. The expected numbers are worked out by hand with y pointing up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/RectTransform.h"
#include "tests/platform/ui/UiTree.h"

namespace frogjump::platform {
namespace {

using test::UiTree;

// Uses a fixed tolerance of 0.001, since sines, cosines and scaling leave small rounding errors.
void ExpectNear(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

struct LayoutCase {
    const char* name;
    Vector2 anchorMin;
    Vector2 anchorMax;
    Vector2 offsetMin;
    Vector2 offsetMax;
    Rect expected;
};

// Each edge is the parent's origin plus anchor times parent size plus offset. For "stretch with
// margins" the left edge is 100 + 0 + 10 = 110 and the right edge 100 + 200 - 10 = 290, which
// gives the width 180.
TEST(RectTransformLayout, EdgesSitAtAnchorsPlusOffsets) {
    const Rect parent{100, 50, 200, 100};
    const LayoutCase cases[] = {
        {"stretch", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {100, 50, 200, 100}},
        {"stretch with margins", {0, 0}, {1, 1}, {10, 5}, {-10, -5}, {110, 55, 180, 90}},
        {"fixed size, centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {-20, -10},
         {20, 10},
         {180, 90, 40, 20}},
        {"fixed size, upper-right corner", {1, 1}, {1, 1}, {-30, -20}, {0, 0}, {270, 130, 30, 20}},
        {"bottom bar", {0, 0}, {1, 0}, {0, 0}, {0, 30}, {100, 50, 200, 30}},
        {"left half", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {100, 50, 100, 100}},
    };
    UiTree tree;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& rect = UiTree::AddElement(tree.canvasObject, c.name, c.anchorMin,
                                                 c.anchorMax, c.offsetMin, c.offsetMax);
        // The parent rectangle is passed in, so the size of the canvas plays no part in these
        // cases.
        ExpectRect(rect.ComputeRect(parent), c.expected);
    }
}

TEST(RectTransformLayout, NestedElementsLayOutInTheirParentsRectangle) {
    UiTree tree;
    tree.canvas.SetScreenSize({400, 800});
    RectTransform& panel =
        UiTree::AddElement(tree.canvasObject, "Panel", {0, 0}, {1, 1}, {20, 20}, {-20, -20});
    RectTransform& title =
        UiTree::AddElement(panel.GetGameObject(), "Title", {0, 1}, {1, 1}, {10, -50}, {-10, -10});

    ExpectRect(panel.LayoutRect(), {20, 20, 360, 760});
    // The title hangs from the panel's top edge at y = 780: offsets -50 and -10 put it between 730
    // and 770, a height of 40. Across, it runs from 20 + 10 = 30 to 380 - 10 = 370, a width of
    // 340.
    ExpectRect(title.LayoutRect(), {30, 730, 340, 40});
    ExpectNear(title.Size(), {340, 40});

    // Widening the canvas by 200 must widen the title by 200 through the panel, so no rectangle
    // from the earlier layout may be reused.
    tree.canvas.SetScreenSize({600, 800});
    ExpectRect(title.LayoutRect(), {30, 730, 540, 40});
}

TEST(RectTransformLayout, OutsideACanvasTheTopParentIsAnEmptyRectAtTheOrigin) {
    Runtime runtime;
    RectTransform& loose = GameObject::Create("Loose").AddComponent<RectTransform>();
    loose.anchorMin = {0, 0};
    loose.anchorMax = {1, 1};
    loose.offsetMin = {5, 5};
    loose.offsetMax = {15, 25};
    // Anchors are multiplied by a parent size of zero and add nothing, so the offsets alone are
    // the edges: 5 to 15 across and 5 to 25 up.
    ExpectRect(loose.LayoutRect(), {5, 5, 10, 20});
    EXPECT_EQ(loose.FindCanvas(), nullptr);
}

struct PivotCase {
    Vector2 pivot;
    Rect expected;
};

TEST(RectTransformLayout, ResizingKeepsThePivotInPlace) {
    const PivotCase cases[] = {
        {{0, 0}, {80, 40, 60, 40}},
        {{1, 1}, {60, 20, 60, 40}},
        {{0.5f, 0.5f}, {70, 30, 60, 40}},
    };
    UiTree tree;
    for (const PivotCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pivot.x) + "," +
                     ::testing::PrintToString(c.pivot.y));
        RectTransform& rect = UiTree::AddBox(tree.canvasObject, "Box", {80, 40}, {40, 20});
        // The pivot has to be set before the resize, which uses it to share out the growth. With
        // pivot (1, 1) the upper-right corner (120, 60) stays put, so a 60 x 40 box starts at (60,
        // 20).
        rect.pivot = c.pivot;
        rect.SetSizeDelta({60, 40});
        ExpectRect(rect.ComputeRect({0, 0, 400, 400}), c.expected);
        ExpectNear(rect.SizeDelta(), {60, 40});
    }
}

TEST(RectTransformPlacement, TurnsClockwiseAboutThePivotForNegativeAngles) {
    UiTree tree;
    tree.canvas.SetScreenSize({400, 400});
    RectTransform& spinner = UiTree::AddBox(tree.canvasObject, "Spinner", {100, 100}, {40, 40});
    spinner.GetTransform().SetLocalEulerAngles({0, 0, -30});

    // The pivot (the centre) stays; the corner to the upper right of it turns towards the right.
    const Vector2 centre{120, 120};
    const float angle = -30 * std::numbers::pi_v<float> / 180;
    const Vector2 arm{20, 20};
    // Turning (20, 20) by -30 degrees gives about (27.3, 7.3), so the corner moves from (140, 140)
    // to about (147.3, 127.3), to the right and down.
    Vector2 turned{arm.x * std::cos(angle) - arm.y * std::sin(angle),
                   arm.x * std::sin(angle) + arm.y * std::cos(angle)};
    std::array<Vector2, 4> corners = spinner.ScreenCorners();
    ExpectNear(corners[2], centre + turned);
    EXPECT_GT(corners[2].x, 140);
    EXPECT_LT(corners[2].y, 140);
    // The midpoint of two opposite corners is the centre, which must not have moved.
    ExpectNear((corners[0] + corners[2]) * 0.5f, centre);
}

TEST(RectTransformPlacement, ScaleAndMoveApplyAboutThePivotAndCarryTheChildren) {
    UiTree tree;
    tree.canvas.SetScreenSize({400, 400});
    RectTransform& panel = UiTree::AddBox(tree.canvasObject, "Panel", {100, 100}, {100, 100});
    // The offsets fix the edges, so changing the pivot leaves the panel where it is and only moves
    // the point that scaling starts from, now (100, 100).
    panel.pivot = {0, 0};
    RectTransform& child = UiTree::AddBox(panel.GetGameObject(), "Child", {10, 10}, {20, 20});

    panel.GetTransform().SetLocalScale({2, 2, 1});
    panel.GetTransform().SetLocalPosition({5, 0, 0});

    std::array<Vector2, 4> corners = child.ScreenCorners();
    // The child's corner (110, 110) is 10 away from the panel's pivot on each axis. Scaling
    // doubles that to 20 and the move adds 5 to x, giving (125, 120).
    ExpectNear(corners[0], {125, 120});
    ExpectNear(corners[2], {165, 160});
    // Placement does not change the laid-out rectangle itself.
    ExpectRect(child.LayoutRect(), {110, 110, 20, 20});
}

}  // namespace
}  // namespace frogjump::platform
