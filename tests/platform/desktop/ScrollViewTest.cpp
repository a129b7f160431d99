/*
 * Tests a scrolling list of buttons with mouse, wheel and finger input. The fixture builds the
 * list once per test and runs a frame, after which the tests push events, step a frame and compare
 * the scroll position and the clicks on the rows. Scroll positions are in canvas units but
 * pointers move in pixels, so distances are divided by the canvas's scale factor.
 */
#include "platform/ui/ScrollRect.h"
#include "tests/platform/desktop/DesktopFixture.h"

namespace frogjump::platform::test {
namespace {

// The fixture's window with a list over its middle: a viewport of 800×800 canvas units whose
// rows are twenty buttons of 200, each counting its clicks.
class ScrollView : public DesktopFixture {
  protected:
    void SetUp() override {
        // Must come first, because it creates the canvas, panel and button used below.
        DesktopFixture::SetUp();
        // The fixture's own UI is switched off so that it neither covers the list nor takes its
        // clicks.
        panel->GetGameObject().SetActive(false);
        button->GetGameObject().SetActive(false);
        viewport = &AddElement(canvas->GetGameObject(), "Viewport", {0.5f, 0.5f}, {800, 800});
        viewport->GetGameObject().AddComponent<Image>().color = {0.9f, 0.9f, 0.9f, 1};
        RectTransform& content =
            AddElement(viewport->GetGameObject(), "Content", {0.5f, 1}, {800, 0});
        scroll = &viewport->GetGameObject().AddComponent<ScrollRect>();
        scroll->content = &content;
        for (int i = 0; i < 20; ++i) {
            RectTransform& row = AddElement(content.GetGameObject(), "Row", {0.5f, 0}, {760, 190});
            // Rows hang below the top of the content, 200 units apart with a gap of 10: row 0 runs
            // from -200 to -10, row 1 from -400 to -210. Twenty rows reach 4000 units down, five
            // times the viewport.
            row.offsetMin.y = -200.0f * static_cast<float>(i + 1);
            row.offsetMax.y = row.offsetMin.y + 190;
            row.GetGameObject().AddComponent<Image>().color = {0.2f, 0.5f, 0.9f, 1};
            row.GetGameObject().AddComponent<Button>();
            rowClicks.push_back(&row.GetGameObject().AddComponent<ClickCounter>());
            rows.push_back(&row);
        }
        Frames(1);
    }

    int Clicks() const {
        int clicks = 0;
        for (const ClickCounter* counter : rowClicks) {
            clicks += counter->clicks;
        }
        return clicks;
    }

    // SDL gives touches as fractions of the window measured from the top, while pixels here count
    // from the bottom, hence the flip: y = 240 on a screen 960 high becomes 0.75. The constant
    // finger id joins down, motion and up into one gesture.
    void PushFinger(Uint32 type, Vector2 pixel) {
        Vector2 screen = frontend.ScreenPixels();
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = 1;
        event.tfinger.x = pixel.x / screen.x;
        event.tfinger.y = 1 - pixel.y / screen.y;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // The scene owns these objects; SetUp only notes them. The same index in rows and rowClicks
    // means the same button.
    RectTransform* viewport = nullptr;
    ScrollRect* scroll = nullptr;
    std::vector<RectTransform*> rows;
    std::vector<ClickCounter*> rowClicks;
};

TEST_F(ScrollView, AStillPressClicksTheRowAndADragScrollsWithoutClicking) {
    // Taken before any scrolling, since the row moves away from this spot later.
    Vector2 first = Center(*rows[0]);
    PushClick(first);
    Frames(1);
    EXPECT_EQ(rowClicks[0]->clicks, 1);

    PushMouse(SDL_MOUSEBUTTONDOWN, first);
    PushMouse(SDL_MOUSEMOTION, first + Vector2{0, 60});
    PushMouse(SDL_MOUSEMOTION, first + Vector2{0, 120});
    PushMouse(SDL_MOUSEBUTTONUP, first + Vector2{0, 120});
    Frames(1);
    // Moving the pointer up scrolls further down the list. At a scale of about 0.461, 120 pixels
    // are some 260 canvas units.
    EXPECT_NEAR(scroll->ScrollPosition(), 120 / canvas->ScaleFactor(), 1) << "the list follows";
    // The one click is from the still press above.
    EXPECT_EQ(Clicks(), 1) << "a drag presses nothing";
    EXPECT_EQ(jumper->presses, 0) << "nor does the game see it";
}

TEST_F(ScrollView, TheWheelAndAFingerScrollTheListUnderThePointer) {
    Vector2 middle = Center(*viewport);
    PushWheel(frontend, middle, -2);
    Frames(1);
    EXPECT_FLOAT_EQ(scroll->ScrollPosition(), 2 * scroll->scrollSensitivity);
    PushWheel(frontend, {10, 10}, -2);  // outside the list
    Frames(1);
    EXPECT_FLOAT_EQ(scroll->ScrollPosition(), 2 * scroll->scrollSensitivity);
    // Far more than the list has left, so the position has to stop exactly at its end.
    PushWheel(frontend, middle, -100);
    Frames(1);
    EXPECT_FLOAT_EQ(scroll->ScrollPosition(), scroll->MaxScroll());

    PushFinger(SDL_FINGERDOWN, middle);
    // The finger moves down, which pulls the list back from its end by 100 pixels, about 217
    // units.
    PushFinger(SDL_FINGERMOTION, middle - Vector2{0, 100});
    PushFinger(SDL_FINGERUP, middle - Vector2{0, 100});
    Frames(1);
    EXPECT_NEAR(scroll->ScrollPosition(), scroll->MaxScroll() - 100 / canvas->ScaleFactor(), 1);
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(ScrollView, RowsShowAndTakePressesOnlyInsideTheViewport) {
    Frames(1);
    Screenshot shot = frontend.Capture(runtime);
    auto corners = viewport->ScreenCorners();
    int x = static_cast<int>(Center(*viewport).x);
    // Rows run on below the viewport, but nothing of them shows or clicks there.
    Color inside = shot.At(x, static_cast<int>(corners[2].y) - 40);
    // These 20 pixels are about 43 units, so the spot is 843 units below the list's top. Row 4
    // covers 810 to 1000 and would show here if the viewport did not clip it.
    Color below = shot.At(x, static_cast<int>(corners[0].y) - 20);
    EXPECT_GT(inside.b, 0.8f);
    EXPECT_LT(below.b, 0.8f) << "row pixels outside the list";
    PushClick({static_cast<float>(x), corners[0].y - 20});
    Frames(1);
    EXPECT_EQ(Clicks(), 0);
}

}  // namespace
}  // namespace frogjump::platform::test
