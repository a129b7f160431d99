/*
 * Runs the game's own scenes at a range of window sizes and checks what a player would see and
 * could press. A test brings up a scene, steps frames until the layout has settled, and then
 * judges it in three ways: by the rectangles of named elements, by which control a press at a
 * pixel reaches, and by the colours in a captured picture. Rectangles and pictures share pixel
 * coordinates counted from the lower-left corner, so a rectangle can be used directly to pick
 * pixels. Clicks and wheel turns go in as SDL events, and a frame must run before they show any
 * effect.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "gameplay/Game.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/desktop/AdOverlay.h"
#include "platform/services/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMetrics.h"
#include "scenes/CounterDisplay.h"
#include "scenes/LeaderboardItemTemplate.h"
#include "screens/LeaderboardUI.h"
#include "screens/LeaderboardUIItem.h"
#include "screens/RowStack.h"
#include "tests/app/WindowScreensFixture.h"

namespace frogjump::app::testing {
namespace {

using namespace platform;

// Compared with the font size times the canvas scale, rounded to the nearest whole pixel, so a
// text drawn at 15.5 still passes.
constexpr int MIN_TEXT_PIXELS = 16;

// The comparisons are strict, so rectangles that only share an edge do not overlap: one from 0 to
// 10 and one starting at 10 are clear of each other.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool Inside(const Rect& inner, const Rect& outer) {
    // Half a pixel of slack, as scaled layouts seldom fall on whole pixels: an inner edge at 99.6
    // still counts as inside an outer edge at 100.
    constexpr float EDGE = 0.5f;
    return inner.x >= outer.x - EDGE && inner.y >= outer.y - EDGE &&
           inner.x + inner.width <= outer.x + outer.width + EDGE &&
           inner.y + inner.height <= outer.y + outer.height + EDGE;
}

// Every pixel of `rect` (clipped to the picture) that `wanted` accepts.
int CountPixels(const Screenshot& shot, const Rect& rect,
                const std::function<bool(Color)>& wanted) {
    int count = 0;
    // Casting drops the fraction and the upper bounds are exclusive: x 10.6 with width 5 covers
    // the columns 10 to 14. A rectangle off the picture, or one of negative width, leaves an empty
    // range and counts as 0.
    int left = std::max(0, static_cast<int>(rect.x));
    int right = std::min(shot.width, static_cast<int>(rect.x + rect.width));
    int bottom = std::max(0, static_cast<int>(rect.y));
    int top = std::min(shot.height, static_cast<int>(rect.y + rect.height));
    for (int y = bottom; y < top; ++y) {
        for (int x = left; x < right; ++x) {
            count += wanted(shot.At(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The threshold is high on purpose: white under a dialog's dim layer falls below it, which is how
// a test tells dimmed digits from bright ones.
bool White(Color c) {
    return c.r > 0.95f && c.g > 0.95f && c.b > 0.95f;
}

// The dialogs' text colour, anti-aliased edges left out.
bool Ink(Color c) {
    return c.r < 0.3f && c.g < 0.3f && c.b < 0.3f;
}

// Points spread over a rectangle up to `inset` pixels from its edges: its corners, the middles
// of its edges, its centre and the points between.
std::vector<Vector2> SpreadOver(const Rect& rect, float inset) {
    std::vector<Vector2> points;
    for (float u : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        for (float v : {0.0f, 0.5f, 1.0f}) {
            // Fifteen points, the lower-left one first. With x 0, width 100 and an inset of 2, the
            // columns lie at 2, 26, 50, 74 and 98.
            points.push_back({rect.x + inset + u * (rect.width - 2 * inset),
                              rect.y + inset + v * (rect.height - 2 * inset)});
        }
    }
    return points;
}

// A news text of 108 characters, Chinese with a few Latin words among them.
const std::string LONG_NEWS =
    "今晚八点服务器维护一小时，维护期间无法登录，也无法续时间。维护结束后，所有玩家都会收到 300 s "
    "的补偿，请在排行榜里查看自己的名次。新版本修好了 Ta "
    "的跳跃判定，青蛙在窄的平台上不会再滑落下去，"
    "祝大家玩得开心！";

// The rectangle helpers measure the scene as it is at the moment of the call, so a value kept
// across a resize, a scroll or a scene load is out of date and has to be taken again.
class WindowScreensTest : public WindowScreensFixture {
  protected:
    // A test may install an opener that captures one of its local variables by reference.
    // Replacing it here keeps a later call from writing to a variable that is gone.
    void TearDown() override {
        Application::SetUrlOpener([](const std::string&, const std::string&) {});
        WindowScreensFixture::TearDown();
    }

    // "Main" after the player has signed in, the countdown eased in, with a banner at the
    // bottom.
    void OpenSignedInMain() {
        InstallPicker("小明");
        SceneManager::LoadScene("Main");
        // The frames come first because the wait below ends as soon as no dialog is visible, which
        // could already be true before the scene has had a chance to show one.
        Frames(2);
        AnswerUntil([] { return VisibleDialog() == nullptr; });
        Press("SignInButton");
        // Both conditions are needed: signing in can bring up further dialogs, and one left open
        // would take the presses meant for the main screen.
        AnswerUntil([] { return Find("SignInPanel") == nullptr && VisibleDialog() == nullptr; });
        frontend.ShowAd({AdKind::Banner, nullptr, 0, nullptr, nullptr});
        // Sixty frames of a 60th of a second make one second, which the countdown needs to reach
        // its final place before its parts are measured.
        Frames(60);
    }

    Rect Screen() const {
        Vector2 pixels = frontend.ScreenPixels();
        return {0, 0, pixels.x, pixels.y};
    }
    // The window above the banner's band, and below a phone's notch when it has one.
    Rect AboveBanner() const {
        Rect screen = Screen();
        Rect banner = AdOverlay::BannerRect(frontend.ScreenPixels(), insets.bottom);
        float bottom = banner.y + banner.height;
        // The insets are fractions of the screen's height. On a screen 844 high with a top inset
        // of 47/844, the area ends at 797, and its height is 797 less the banner's upper edge.
        return {0, bottom, screen.width, screen.height * (1 - insets.top) - bottom};
    }
    // The front end and the test's own copy must hold the same insets, since AboveBanner() works
    // out from the copy where the front end should have drawn the banner. Set them before
    // measuring anything.
    void GiveThePhonesInsets(GameScreen::ScreenInsets phone) {
        insets = phone;
        frontend.SetSafeInsets(phone);
    }

    GameScreen::ScreenInsets insets;

    // The control a press at this pixel goes to, of all the canvases on screen.
    static Selectable* ControlAt(Vector2 pixel) {
        return Find("Canvas")->GetComponent<platform::Canvas>()->SelectableAt(pixel);
    }
    // Presses at points all over the control reach it, and it lies above the banner.
    void ExpectShownWhole(const char* name) {
        Rect rect = PixelRect(name);
        EXPECT_TRUE(Inside(rect, AboveBanner())) << name;
        auto* control = Find(name)->GetComponent<Selectable>();
        // The points keep two pixels inside the border, where rounding could decide the hit.
        // Comparing the control itself means that another one covering even a single corner fails
        // the check.
        for (Vector2 point : SpreadOver(rect, 2)) {
            EXPECT_EQ(ControlAt(point), control) << name << " at " << point.x << ", " << point.y;
        }
    }
    static void ExpectTextsReadable() {
        ForEachShownText([](const Text& text, int pixels) {
            EXPECT_GE(pixels, MIN_TEXT_PIXELS) << text.GetGameObject().Name() << ": " << text.text;
        });
    }

    static GameObject& Counter() { return *Find(scenes::COUNTER_DISPLAY); }
    // Looks only among the counter's direct children, so an object of the same name elsewhere on
    // screen is not picked up. A missing part throws, as an empty rectangle could pass the overlap
    // checks unnoticed.
    static Rect CounterPart(const char* name) {
        for (Transform* child : Counter().GetTransform().Children()) {
            if (child->GetGameObject().Name() == name) {
                auto corners =
                    child->GetGameObject().GetComponent<RectTransform>()->ScreenCorners();
                return {corners[0].x, corners[0].y, corners[2].x - corners[0].x,
                        corners[2].y - corners[0].y};
            }
        }
        throw std::runtime_error(std::string("the counter has no ") + name);
    }
    // The six cells, from the years' number to the seconds' unit.
    static Rect CounterCells() {
        Rect first = CounterPart("Years");
        Rect last = CounterPart("SecondsUnit");
        // Spans from the left edge of the first cell to the right edge of the last: starting at
        // 40, with a last cell at 300 that is 30 wide, the width is 290. The height is the first
        // cell's, which takes the cells to stand in one row.
        return {first.x, first.y, last.x + last.width - first.x, first.height};
    }

    // The picture with and without the counter, to see where it shows.
    std::pair<Screenshot, Screenshot> WithAndWithoutCounter() {
        // No frame is stepped between the two captures, so nothing else has moved on and a
        // difference comes from the counter. Its canvas is enabled again before returning, because
        // later checks still need it on screen.
        Screenshot with = frontend.Capture(runtime);
        platform::Canvas& canvas = *Counter().GetComponent<platform::Canvas>();
        canvas.SetEnabled(false);
        Screenshot without = frontend.Capture(runtime);
        canvas.SetEnabled(true);
        return {std::move(with), std::move(without)};
    }
    // Counts the pixels whose three channel differences add up to more than 0.02, about five steps
    // of 255, so tiny rounding differences are ignored. A result of 0 means the counter does not
    // show within the rectangle. The loop bounds do the clipping and take both pictures to be the
    // same size.
    static int Differences(const std::pair<Screenshot, Screenshot>& shots, const Rect& rect) {
        int count = 0;
        Rect clipped = rect;
        for (int y = std::max(0, static_cast<int>(clipped.y));
             y < std::min(shots.first.height, static_cast<int>(clipped.y + clipped.height)); ++y) {
            for (int x = std::max(0, static_cast<int>(clipped.x));
                 x < std::min(shots.first.width, static_cast<int>(clipped.x + clipped.width));
                 ++x) {
                Color a = shots.first.At(x, y);
                Color b = shots.second.At(x, y);
                count += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.02f;
            }
        }
        return count;
    }

    // Every text on screen, with the size in pixels it is drawn at.
    static void ForEachShownText(const std::function<void(const Text&, int)>& check) {
        // A std::function, because the lambda calls itself. The scale is passed by value, so a
        // canvas changes it for its own subtree and not for its siblings; an inactive object ends
        // the walk for everything beneath it.
        std::function<void(GameObject&, float)> visit = [&](GameObject& object, float scale) {
            if (!object.IsActiveSelf()) {
                return;
            }
            if (const auto* canvas = object.GetComponent<platform::Canvas>()) {
                scale = canvas->ScaleFactor();
            }
            if (const auto* text = object.GetComponent<Text>();
                text != nullptr && text->IsActiveAndEnabled() && !text->text.empty()) {
                // A font size of 24 on a canvas scaled by 0.72 gives 17.28, reported as 17 pixels.
                check(*text, static_cast<int>(std::lround(text->fontSize * scale)));
            }
            for (Transform* child : object.GetTransform().Children()) {
                visit(child->GetGameObject(), scale);
            }
        };
        // The persistent scene is walked as well, since its objects are on screen together with
        // those of the active one.
        for (Scene* scene :
             {&Runtime::Current().ActiveScene(), &Runtime::Current().PersistentScene()}) {
            for (GameObject* root : scene->RootObjects()) {
                visit(*root, 1);
            }
        }
    }
};

TEST_P(WindowScreensTest, MainKeepsItsControlsClearOfTheBannerAndItsTextsReadable) {
    std::vector<std::string> opened;
    Application::SetUrlOpener(
        [&](const std::string& url, const std::string&) { opened.push_back(url); });
    OpenSignedInMain();
    for (const char* name : {"PlayButton", "LeaderboardButton", "PersonalInfoButton",
                             "TelegramButton", "AudioToggle"}) {
        ExpectShownWhole(name);
    }
    EXPECT_TRUE(Inside(PixelRect("VersionLabel"), AboveBanner()));
    ExpectTextsReadable();
    EXPECT_FALSE(Overlap(PixelRect("Title"), CounterPart("Caption")));
    EXPECT_FALSE(Overlap(PixelRect("PlayButton"), CounterCells()));
    EXPECT_TRUE(Inside(CounterCells(), Screen()));
    Rect cells = CounterCells();
    EXPECT_NEAR(cells.x + cells.width / 2, Screen().width / 2, 2) << "the cells are centred";

    Click(Middle(PixelRect("TelegramButton")));
    // Comparing the whole list also catches a link opened twice by one click.
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:8787/"});
}

TEST_P(WindowScreensTest, ATurnedScreenIsLaidOutAgainAtOnce) {
    OpenSignedInMain();
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    // Swaps the sides, so 540x960 becomes 960x540. SDL lets a program resize a window that the
    // user cannot.
    SDL_SetWindowSize(window, GetParam().height, GetParam().width);
    Frames(2);
    // Stops here if the window did not take the new size, as the checks below would then only
    // repeat those of the unturned screen.
    ASSERT_EQ(frontend.ScreenPixels(), (Vector2{static_cast<float>(GetParam().height),
                                                static_cast<float>(GetParam().width)}));
    for (const char* name : {"PlayButton", "LeaderboardButton", "PersonalInfoButton",
                             "TelegramButton", "AudioToggle"}) {
        ExpectShownWhole(name);
    }
    EXPECT_TRUE(Inside(CounterCells(), Screen()));
    ExpectTextsReadable();
}

TEST_P(WindowScreensTest, ADialogDimsTheCounterAndTheCardHidesIt) {
    OpenSignedInMain();
    Rect cells = CounterCells();
    // Proves that bright digits are there to begin with; without this, the count of 0 under the
    // dialog would show nothing.
    ASSERT_GT(CountPixels(frontend.Capture(runtime), cells, White), 20) << "the white digits";

    uikit::MessageBox::Show("网络不好", "", uikit::MessageBoxButton::Ok).Forget();
    Frames(2);
    Screenshot dialog = frontend.Capture(runtime);
    // Beside the dialog's panel (which may lie over the cells of a landscape screen).
    Rect panel = PixelRect("Panel");
    // The strips of the cells on either side of the panel, one pixel clear of it. With cells from
    // 40 to 500 and a panel from 100 to 440, each strip is 59 wide. Where the panel reaches past
    // the cells the width turns negative and no pixel is counted.
    Rect left{cells.x, cells.y, panel.x - 1 - cells.x, cells.height};
    Rect right{panel.x + panel.width + 1, cells.y,
               cells.x + cells.width - panel.x - panel.width - 1, cells.height};
    // An empty strip would pass the count below without having looked at anything.
    ASSERT_GT(left.width, 4);
    EXPECT_EQ(CountPixels(dialog, left, White) + CountPixels(dialog, right, White), 0)
        << "the counter lies under the dim layer";
    // Sampled four pixels above the button's lower edge, to meet its background and not its label.
    Color ok = dialog.At(static_cast<int>(Middle(PixelRect("Ok")).x),
                         static_cast<int>(PixelRect("Ok").y + 4));
    EXPECT_NEAR(ok.g, 0.7f, 0.05f) << "the dialog's button shows";
    Click(Middle(PixelRect("Ok")));
    Frames(2);
    EXPECT_EQ(VisibleDialog(), nullptr);

    Click(Middle(PixelRect("PersonalInfoButton")));
    // The card is measured only after the loading indicator has gone, when its contents can be
    // expected in place.
    ASSERT_TRUE(StepUntil([] { return !IndicatorUp(); }));
    Frames(2);
    EXPECT_EQ(Differences(WithAndWithoutCounter(), PixelRect("PersonalInfoPanel")), 0);
    ExpectShownWhole("PersonalInfoCloseButton");
    for (const char* name : {"Avatar", "DisplayName", "Balance", "BalanceTitle"}) {
        EXPECT_TRUE(Inside(PixelRect(name), AboveBanner())) << name;
        EXPECT_FALSE(Overlap(PixelRect(name), PixelRect("PersonalInfoCloseButton"))) << name;
    }
    ExpectTextsReadable();
    Click(Middle(PixelRect("PersonalInfoCloseButton")));
    EXPECT_EQ(Find("PersonalInfoPanel"), nullptr);
}

TEST_P(WindowScreensTest, TheBoardOf50ScrollsToItsLastRowAndClosesOverIt) {
    for (int i = 0; i < 50; ++i) {
        Value::Map record;
        record["avatarUrl"] = "";
        record["displayName"] = "玩家" + std::to_string(i);
        // Falling values from 100000 to 99951, so no two players tie. The records must be in the
        // store before the board is opened.
        record["contribution"] = std::int64_t{100000 - i};
        record["balance"] = std::int64_t{100000 - i};
        store->Set("/users/p" + std::to_string(i), record);
    }
    OpenSignedInMain();
    Click(Middle(PixelRect("LeaderboardButton")));
    auto& board = *Find("LeaderboardPanel")->GetComponent<screens::LeaderboardUI>();
    // Rows arrive over several frames, and the lookups below index the 50th, so the wait is for
    // the full number.
    ASSERT_TRUE(StepUntil([&] { return board.content->GetTransform().Children().size() == 50; }));
    Frames(2);
    EXPECT_EQ(Differences(WithAndWithoutCounter(), PixelRect("LeaderboardPanel")), 0);
    Rect close = PixelRect("LeaderboardCloseButton");
    ExpectShownWhole("LeaderboardCloseButton");
    Rect viewport = PixelRect("Viewport");
    EXPECT_FALSE(Overlap(viewport, close));
    ExpectTextsReadable();

    // Finds a row by its index and reads its corners anew on each call, so the same call gives its
    // new place after scrolling.
    auto rowRect = [&](int index) {
        auto corners = board.content->GetTransform()
                           .Children()[index]
                           ->GetGameObject()
                           .GetComponent<RectTransform>()
                           ->ScreenCorners();
        return Rect{corners[0].x, corners[0].y, corners[2].x - corners[0].x,
                    corners[2].y - corners[0].y};
    };
    // Far more notches than the list is long, so that the scroll stops at its end whatever the
    // window's size.
    test::PushWheel(frontend, Middle(viewport), -100);
    Frames(2);
    EXPECT_TRUE(Inside(rowRect(49), viewport)) << "the last row can be reached";
    // The first row must have left the view, which shows that the list moved and did not simply
    // fit.
    EXPECT_FALSE(Overlap(rowRect(0), viewport));
    Screenshot scrolled = frontend.Capture(runtime);
    // A row drawn beyond the viewport would change the colour near the button's corner.
    Color closePixel = scrolled.At(static_cast<int>(close.x + 4), static_cast<int>(close.y + 4));
    EXPECT_NEAR(closePixel.g, 0.7f, 0.05f) << "no row over the close button";

    Click(Middle(close));
    EXPECT_EQ(Find("LeaderboardPanel"), nullptr);
}

TEST_P(WindowScreensTest, TheBoardClosesFromEveryPartOfItsButton) {
    OpenSignedInMain();
    // An ASSERT in this lambda leaves only the lambda, so the test itself carries on after a
    // failed opening.
    auto open = [&] {
        Click(Middle(PixelRect("LeaderboardButton")));
        ASSERT_TRUE(StepUntil([] { return !IndicatorUp(); }));
        Frames(2);
        ASSERT_NE(Find("LeaderboardPanel"), nullptr);
    };
    open();
    // Measured once and used for every later opening, which relies on the board coming up in the
    // same place each time. The click after it closes this first board, so that the loop starts
    // from the main screen.
    std::vector<Vector2> points = SpreadOver(PixelRect("LeaderboardCloseButton"), 2);
    Click(points.front());
    for (Vector2 point : points) {
        open();
        Click(point);
        EXPECT_EQ(Find("LeaderboardPanel"), nullptr) << "a click at " << point.x << ", " << point.y;
    }
}

TEST_P(WindowScreensTest, TheBoardShowsItsValuesUnderTheirTitleAndEachRowInPlaceFromItsFirstFrame) {
    for (int i = 0; i < 3; ++i) {
        Value::Map record;
        record["avatarUrl"] = "";
        record["displayName"] = "玩家" + std::to_string(i);
        record["contribution"] = std::int64_t{300 - i};
        record["balance"] = std::int64_t{300 - i};
        store->Set("/users/p" + std::to_string(i), record);
    }
    OpenSignedInMain();
    Click(Middle(PixelRect("LeaderboardButton")));
    auto& board = *Find("LeaderboardPanel")->GetComponent<screens::LeaderboardUI>();
    // A reference to the live list of children: its size grows as the frames below bring in rows.
    const auto& rows = board.content->GetTransform().Children();
    Rect viewport = PixelRect("Viewport");
    float scale = Find("Canvas")->GetComponent<platform::Canvas>()->ScaleFactor();
    // In canvas units, so it is multiplied by the scale before being compared with pixels. With a
    // pitch of 150 units and a scale of 0.5, the row at index 2 would start 150 pixels below the
    // viewport's top.
    float pitch =
        scenes::LEADERBOARD_ROW_HEIGHT + board.content->GetComponent<screens::RowStack>()->spacing;
    // Frame by frame while the rows come in: each in its place under the one before.
    for (int frame = 0; frame < 120 && rows.size() < 3; ++frame) {
        Frames(1);
        for (size_t index = 0; index < rows.size(); ++index) {
            auto corners =
                rows[index]->GetGameObject().GetComponent<RectTransform>()->ScreenCorners();
            float expectedTop =
                viewport.y + viewport.height - static_cast<float>(index) * pitch * scale;
            EXPECT_NEAR(corners[2].y, expectedTop, 1.5f)
                << "row " << index << " in frame " << frame;
        }
    }
    ASSERT_EQ(rows.size(), 3u);
    Rect title = PixelRect("ColumnTitle");
    auto valueCorners = rows[0]
                            ->GetGameObject()
                            .GetComponent<screens::LeaderboardUIItem>()
                            ->contribution->GetComponent<RectTransform>()
                            ->ScreenCorners();
    Rect value{valueCorners[0].x, valueCorners[0].y, valueCorners[2].x - valueCorners[0].x,
               valueCorners[2].y - valueCorners[0].y};
    EXPECT_NEAR(Middle(value).x, Middle(title).x, 2) << "the values under their column's title";
    // The column is at most 1080 canvas units wide: at a scale of 0.5 that is 540 pixels, with one
    // more allowed for rounding.
    EXPECT_LE(viewport.width, 1080 * scale + 1) << "a column, not stretched across a wide window";
}

// The notice before signing in, the news after it and the notice of a newer version.
TEST_P(WindowScreensTest, DialogsHoldTheirTextBetweenTheTitleBarAndTheButtons) {
    // The news and a version that differs from the game's own each add a dialog to the notice
    // shown before signing in, hence the three awaited below.
    SetNews(true, LONG_NEWS, "公告");
    store->Set("/version", "release v25122302");
    InstallPicker("小明");
    frontend.ShowAd({AdKind::Banner, nullptr, 0, nullptr, nullptr});
    SceneManager::LoadScene("Main");
    Frames(2);
    std::vector<std::string> seen;
    bool signingIn = false;
    // The condition does the work itself, one dialog per call: it checks the dialog, closes it and
    // returns false to be called again. It may use EXPECT but not ASSERT, which returns without a
    // value and so does not compile in a lambda returning bool.
    ASSERT_TRUE(StepUntil([&] {
        if (VisibleDialog() == nullptr) {
            // Signs in once, after the first notice has been closed. The flag prevents a second
            // press while the sign-in is still under way.
            if (!signingIn && seen.size() == 1) {
                signingIn = true;
                Frames(1);
                ExpectShownWhole("SignInButton");
                Click(Middle(PixelRect("SignInButton")));
            }
            return Find("SignInPanel") == nullptr && seen.size() >= 3;
        }
        Frames(2);
        // Refers to the string inside the dialog, so it must not be used after the click on "Ok"
        // below; the list keeps a copy.
        const std::string& text = VisibleDialog()->messageBoxText->text;
        seen.push_back(text);
        Rect panel = PixelRect("Panel");
        Rect body = PixelRect("Body");
        EXPECT_TRUE(Inside(panel, AboveBanner())) << text;
        EXPECT_FALSE(Overlap(body, PixelRect("Ok"))) << text;
        EXPECT_FALSE(Overlap(body, PixelRect("CaptionBanner"))) << text;
        // The whole text fits the body (none of it is cut off above or below) ...
        const Text& label = *VisibleDialog()->messageBoxText;
        float units = Find("Canvas")->GetComponent<platform::Canvas>()->ScaleFactor();
        // The height is worked out in canvas units and turned back into pixels. At a scale of 0.5,
        // a body 300 pixels wide holds lines of 600 units.
        EXPECT_LE(TextHeight(label, body.width / units) * units, body.height + 1) << text;
        // ... and its ink lies inside the body, clear of the body's edges.
        Screenshot shot = frontend.Capture(runtime);
        Rect inner{body.x + 2, body.y + 2, body.width - 4, body.height - 4};
        // Three counts of dark pixels work together: enough in the body shows that the text was
        // drawn, the same number two pixels further in means none touches the rim, and the same
        // number over the whole panel means none spilled out.
        int inBody = CountPixels(shot, body, Ink);
        EXPECT_GT(inBody, 200) << text;
        EXPECT_EQ(CountPixels(shot, inner, Ink), inBody) << "ink at the body's edge: " << text;
        EXPECT_EQ(CountPixels(shot, panel, Ink), inBody) << "ink outside the body: " << text;
        ExpectTextsReadable();
        Click(Middle(PixelRect("Ok")));
        return false;
    }));
    EXPECT_THAT(seen, ::testing::Contains(LONG_NEWS));
    EXPECT_THAT(seen, ::testing::Contains(::testing::HasSubstr("与本地版本不一致")));
}

TEST_P(WindowScreensTest, ALongerTextThanTheScreenHoldsScrollsInItsDialog) {
    OpenSignedInMain();
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += LONG_NEWS;
    }
    uikit::MessageBox::Show(text, "", uikit::MessageBoxButton::Ok).Forget();
    Frames(2);
    Rect panel = PixelRect("Panel");
    EXPECT_TRUE(Inside(panel, AboveBanner()));
    EXPECT_GT(panel.height, AboveBanner().height * 0.7f) << "grown to most of the screen";
    auto& scroll = *Find("Body")->GetComponent<ScrollRect>();
    // There must be something to scroll, or the comparison of position and maximum below would
    // hold at 0.
    EXPECT_GT(scroll.MaxScroll(), 0);
    test::PushWheel(frontend, Middle(PixelRect("Body")), -100);
    Frames(2);
    // Exact equality is meant: a wheel turn past the end has to stop at the maximum itself.
    EXPECT_EQ(scroll.ScrollPosition(), scroll.MaxScroll());
    Click(Middle(PixelRect("Ok")));
    EXPECT_EQ(VisibleDialog(), nullptr);
}

TEST_P(WindowScreensTest, TheResultPanelHidesTheCounterAndItsTitleClearsTheScore) {
    OpenSignedInMain();
    Click(Middle(PixelRect("PlayButton")));
    Frames(3);
    ASSERT_EQ(SceneManager::GetActiveScene().Name(), "Game");
    EXPECT_FALSE(Overlap(PixelRect("Score"), CounterPart("Caption")));
    // Shows the panel directly, without playing until the frog falls. The 30 frames after it give
    // the panel half a second to settle before it is measured.
    Find("GameManager")->GetComponent<gameplay::Game>()->resultUI->SetActive(true);
    Frames(30);
    EXPECT_EQ(Differences(WithAndWithoutCounter(), PixelRect("Sheet")), 0);
    EXPECT_TRUE(Inside(PixelRect("Sheet"), AboveBanner()));
    for (const char* name : {"ContributeButton", "RateButton", "BackButton"}) {
        ExpectShownWhole(name);
    }
    ExpectTextsReadable();
}

TEST_P(WindowScreensTest, EveryDeveloperToolCanBeScrolledIntoViewAndPressed) {
    InstallPicker("小明");
    frontend.ShowAd({AdKind::Banner, nullptr, 0, nullptr, nullptr});
    SceneManager::LoadScene("DevTools");
    AnswerUntil([] { return !IndicatorUp(); });
    Frames(2);
    auto& scroll = *Find("Tools")->GetComponent<ScrollRect>();
    std::vector<Selectable*> controls;
    std::function<void(Transform&)> collect = [&](Transform& node) {
        if (auto* control = node.GetGameObject().GetComponent<Selectable>()) {
            controls.push_back(control);
        }
        for (Transform* child : node.Children()) {
            collect(*child);
        }
    };
    collect(Find("Tools")->GetTransform());
    // Fixes the number of controls, so that a search that finds none cannot pass the loops below.
    // Adding a tool button means changing it.
    ASSERT_EQ(controls.size(), 8u) << "the buttons of the three tools";
    std::vector<Selectable*> reached;
    // The turns add up: the controls are looked at after 0, 3, 6 and 9 notches downwards.
    for (float notches : {0.0f, -3.0f, -3.0f, -3.0f}) {
        test::PushWheel(frontend, Middle(PixelRect("Tools")), static_cast<int>(notches));
        Frames(2);
        for (Selectable* control : controls) {
            // The rectangle is looked up by name, so the controls need names of their own, or
            // another one's place would be measured. One reached at several positions is listed
            // several times, which does no harm.
            Rect rect = PixelRect(control->GetGameObject().Name().c_str());
            if (Inside(rect, AboveBanner()) && ControlAt(Middle(rect)) == control) {
                reached.push_back(control);
            }
        }
    }
    for (Selectable* control : controls) {
        EXPECT_THAT(reached, ::testing::Contains(control)) << control->GetGameObject().Name();
    }
    EXPECT_EQ(scroll.MaxScroll() > 0, AboveBanner().height < AboveBanner().width)
        << "the tools scroll on a landscape screen only";
}

// A phone of 390×844 points keeps 47 of them at the top (its notch) and 34 at the bottom (its
// home bar): the banner sits just above the home bar, and every control above the banner and
// under the notch, on Main and on the result panel.
TEST_P(WindowScreensTest, APhonesBannerSitsAboveItsHomeBarAndTheControlsAboveTheBanner) {
    GiveThePhonesInsets({47.0f / 844, 0, 34.0f / 844, 0});
    OpenSignedInMain();
    // Replaces the banner shown during sign-in, which has no picture, with one opaque red pixel
    // stretched over the banner, a colour the scan below can find.
    frontend.ShowAd({AdKind::Banner,
                     std::make_shared<Texture2D>(1, 1, std::vector<std::uint8_t>{255, 0, 0, 255}),
                     0, nullptr, nullptr});
    Frames(1);
    // The rows where the banner shows, up the middle of the screen.
    Screenshot shot = frontend.Capture(runtime);
    // Collected from the bottom up, so the first entry is the banner's lowest row and the last its
    // highest.
    std::vector<int> redRows;
    for (int y = 0; y < shot.height; ++y) {
        Color pixel = shot.At(shot.width / 2, y);
        if (pixel.r > 0.95f && pixel.g < 0.05f && pixel.b < 0.05f) {
            redRows.push_back(y);
        }
    }
    ASSERT_FALSE(redRows.empty());
    // The inset in pixels of this window: 34 at a height of 844, about 38.7 at 960.
    const float homeBar = 34.0f / 844 * Screen().height;
    EXPECT_NEAR(redRows.front(), homeBar, 1) << "just above the home bar";
    // Holds only if the rows follow one another without a gap: rows 34 to 83 make 50. Red anywhere
    // else in the column would break it.
    EXPECT_EQ(redRows.back() - redRows.front() + 1, static_cast<int>(redRows.size()))
        << "the banner alone";
    EXPECT_NEAR(AboveBanner().y, redRows.back() + 1, 1) << "the layout starts on the banner";
    for (const char* name : {"PlayButton", "LeaderboardButton", "PersonalInfoButton",
                             "TelegramButton", "AudioToggle"}) {
        ExpectShownWhole(name);
    }

    Click(Middle(PixelRect("PlayButton")));
    Frames(3);
    ASSERT_EQ(SceneManager::GetActiveScene().Name(), "Game");
    Find("GameManager")->GetComponent<gameplay::Game>()->resultUI->SetActive(true);
    Frames(30);
    EXPECT_TRUE(Inside(PixelRect("Sheet"), AboveBanner()));
    for (const char* name : {"ContributeButton", "RateButton", "BackButton"}) {
        ExpectShownWhole(name);
    }
}

TEST_P(WindowScreensTest, TheMuteToggleShowsASpeakerStruckThroughWhenMuted) {
    OpenSignedInMain();
    Rect toggle = PixelRect("AudioToggle");
    auto dark = [](Color c) { return c.r < 0.3f && c.g < 0.3f && c.b < 0.3f; };
    auto red = [](Color c) { return c.r > 0.7f && c.g < 0.3f && c.b < 0.3f; };
    Screenshot on = frontend.Capture(runtime);
    // At least a twentieth of the toggle must be dark: more than 180 pixels of one 60 by 60.
    EXPECT_GT(CountPixels(on, toggle, dark), toggle.width * toggle.height / 20) << "a speaker";
    // No red before the click, so the red counted afterwards comes from muting.
    EXPECT_EQ(CountPixels(on, toggle, red), 0);
    Click(Middle(toggle));
    Frames(1);
    Screenshot muted = frontend.Capture(runtime);
    EXPECT_GT(CountPixels(muted, toggle, red), toggle.width * toggle.height / 30) << "the stroke";
    // Turns the sound on again, so that the muted state is not left behind.
    Click(Middle(toggle));
}

// Each test runs once per size, and the size becomes part of its name, such as 540x960. GoogleTest
// needs these names to differ, so a size may be listed only once.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowScreensTest,
                         ::testing::Values(WindowSize{540, 960}, WindowSize{800, 600},
                                           WindowSize{1280, 720}, WindowSize{390, 844},
                                           WindowSize{360, 800}, WindowSize{844, 390},
                                           WindowSize{768, 1024},
                                           // The narrowest and the widest shapes laid out for.
                                           WindowSize{360, 840}, WindowSize{1260, 540}),
                         SizeName);

}  // namespace
}  // namespace frogjump::app::testing
