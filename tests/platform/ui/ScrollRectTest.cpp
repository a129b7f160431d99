/*
 * Checks how far a ScrollRect scrolls, how scrolling moves the rows, and that rows outside the
 * viewport catch no press. List builds a viewport, a content element filling it and ten rows; the
 * tests scroll and then read the row corners or hit-test the canvas.
 */
#include <gtest/gtest.h>

#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "tests/platform/ui/UiTree.h"

namespace frogjump::platform {
namespace {

using test::UiTree;

// A viewport 300 units high, 100 to 400 above the canvas's bottom, over ten rows of 100.
struct List : UiTree {
    List() {
        canvas.SetScreenSize({400, 500});
        scroll.content = &content;
        viewport.GetGameObject().AddComponent<Image>();
        for (int i = 0; i < 10; ++i) {
            // Rows hang from the content's top edge, at y = 400 before scrolling: row 0 covers 300
            // to 400 and row 9 covers -600 to -500.
            RectTransform& row = AddElement(
                content.GetGameObject(), "Row" + std::to_string(i), {0, 1}, {1, 1},
                {0, -100.0f * static_cast<float>(i + 1)}, {0, -100.0f * static_cast<float>(i)});
            row.GetGameObject().AddComponent<Image>();
            rows.push_back(&row);
        }
    }
    GameObject* RowAt(Vector2 point) const { return canvas.HitTest(point); }

    // These members are initialised in this order, before the constructor body runs: the content
    // needs the viewport as its parent.
    RectTransform& viewport = AddBox(canvasObject, "Viewport", {0, 100}, {400, 300});
    RectTransform& content =
        AddElement(viewport.GetGameObject(), "Content", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    ScrollRect& scroll = viewport.GetGameObject().AddComponent<ScrollRect>();
    std::vector<RectTransform*> rows;
};

TEST(ScrollRect, ScrollsWithinTheRowsAndMovesThemUp) {
    List list;
    // Ten rows of 100 less the viewport's 300 leave 700.
    EXPECT_EQ(list.scroll.MaxScroll(), 700);
    list.scroll.ScrollBy(-50);
    EXPECT_EQ(list.scroll.ScrollPosition(), 0) << "not above the first row";
    list.scroll.ScrollBy(250);
    EXPECT_EQ(list.rows[0]->ScreenCorners()[0], (Vector2{0, 550}));
    // After scrolling by 250, y = 350 is the edge shared by rows 2 and 3. It counts as part of row
    // 2 above it, although row 3 is the later sibling.
    EXPECT_EQ(list.RowAt({200, 350}), &list.rows[2]->GetGameObject());
    list.scroll.ScrollBy(10000);
    EXPECT_EQ(list.scroll.ScrollPosition(), 700);
    EXPECT_EQ(list.rows[9]->ScreenCorners()[0].y, 100) << "the last row rests on the bottom edge";

    list.rows[9]->GetGameObject().SetActive(false);
    // Inactive rows do not count: 900 - 300 = 600.
    EXPECT_EQ(list.scroll.MaxScroll(), 600) << "fewer rows, less to scroll";
}

TEST(ScrollRect, RowsOutsideTheViewportAreNotHit) {
    List list;
    // Rows 3 and 4 lie below the viewport, over the canvas's bottom band.
    EXPECT_EQ(list.RowAt({200, 50}), nullptr);
    EXPECT_EQ(list.RowAt({200, 150}), &list.rows[2]->GetGameObject());
    EXPECT_EQ(list.canvas.ScrollRectAt({200, 150}), &list.scroll);
    // The viewport ends at y = 400, so a point at 450 is above it.
    EXPECT_EQ(list.canvas.ScrollRectAt({200, 450}), nullptr);
}

}  // namespace
}  // namespace frogjump::platform
