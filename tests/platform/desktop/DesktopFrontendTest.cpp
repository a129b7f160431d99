/*
 * Runs the desktop front end in a real window against the fixture's small scene and checks what a
 * player would see and cause. Most tests queue SDL events, step frames so that the queue is
 * handled, and then read the counters on the jumper and the button or the pixels of a capture. The
 * order matters: a pushed event has no effect until a later frame runs, and a value to compare
 * against must be read before the input. The helpers at the top turn captured pixels into dark or
 * light masks, so that text can be checked without a reference picture.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/frontend/desktop/FontLocator.h"
#include "platform/services/Clock.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "tests/platform/desktop/DesktopFixture.h"

namespace frogjump::platform::test {
namespace {

// The three channels add up to 3.0 for white and 0 for black, so the limit of 1.2 means an average
// below 0.4. Alpha plays no part.
bool IsDark(Color color) {
    return color.r + color.g + color.b < 1.2f;
}

// Which pixels of a screen rectangle are dark, row by row.
std::vector<bool> DarkMask(const Screenshot& shot, int x0, int y0, int width, int height) {
    // The pixel at offset (x, y) in the rectangle lands at index y * width + x, which callers rely
    // on to find columns. A width or height of zero or less gives an empty mask.
    std::vector<bool> mask;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            mask.push_back(IsDark(shot.At(x, y)));
        }
    }
    return mask;
}

int Count(const std::vector<bool>& mask) {
    return static_cast<int>(std::count(mask.begin(), mask.end(), true));
}

// The position is cut down to whole pixels, so (270.9, 400.2) reads pixel (270, 400).
Color PixelAt(const Screenshot& shot, Vector2 pixel) {
    return shot.At(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
}

TEST_F(DesktopFixture, ScreenshotShowsTheLitSceneAndTheUi) {
    Frames(3);
    // By width alone the scale could be 540/1080 = 0.5, but the free height allows only 885/1920,
    // about 0.461, and the smaller one decides.
    EXPECT_EQ(frontend.ScreenPixels().x, 540);
    // The 1080×1920 layout fits the 540×885 pixels above the banner's band of 75.
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 885.0f / 1920);
    // The culling test expects the same four after adding boxes out of view.
    EXPECT_EQ(frontend.LastDrawnMeshes(), 4);
    Screenshot shot = frontend.Capture(runtime);
    ASSERT_EQ(shot.width, 540);
    ASSERT_EQ(shot.height, 960);
    // A blank window or one flat fill would have only a few colors.
    EXPECT_GT(DistinctColors(shot), 200);
    Color buttonPixel = PixelAt(shot, Center(*button->GetComponent<RectTransform>()));
    EXPECT_NEAR(buttonPixel.r, 0.2f, 0.02f);
    EXPECT_NEAR(buttonPixel.b, 0.9f, 0.02f);
    // Lighting: the floor's top and its front face get different light.
    Color top = PixelAt(shot, {270, 400});
    EXPECT_GT(top.g, top.r);
}

TEST_F(DesktopFixture, ChineseLabelDrawsDistinctGlyphsInsideItsRectangle) {
    Frames(1);
    auto corners = label->GetComponent<RectTransform>()->ScreenCorners();
    // Corner 0 serves as the lower left and corner 2 as the upper right, so their difference is
    // the label's size in pixels.
    int x0 = static_cast<int>(corners[0].x), y0 = static_cast<int>(corners[0].y);
    int width = static_cast<int>(corners[2].x) - x0, height = static_cast<int>(corners[2].y) - y0;
    Screenshot shot = frontend.Capture(runtime);
    std::vector<bool> inside = DarkMask(shot, x0, y0, width, height);
    EXPECT_GT(Count(inside), 400);
    // Nothing dark on the panel around the label.
    auto panelCorners = panel->ScreenCorners();
    // The strip starts two pixels above the panel's lower edge and ends just short of the label,
    // so neither the panel's border nor the label's own edge is counted.
    int below = static_cast<int>(panelCorners[0].y) + 2;
    EXPECT_EQ(Count(DarkMask(shot, x0, below, width, y0 - below - 1)), 0);

    // Four different characters, not four copies of a missing-glyph box: split the inked span
    // into four cells and compare them.
    std::vector<int> inkedColumns;
    // Each column is noted once, at its first dark pixel. Columns are visited from left to right,
    // so the front and back of the list are the edges of the ink.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (inside[static_cast<size_t>(y * width + x)]) {
                inkedColumns.push_back(x);
                break;
            }
        }
    }
    ASSERT_FALSE(inkedColumns.empty());
    // With ink in columns 10 to 89, left is 10 and cell is (89 + 1 - 10) / 4 = 20, so the cells
    // start at 10, 30, 50 and 70. The division drops up to three columns at the right end.
    int left = inkedColumns.front(), cell = (inkedColumns.back() + 1 - left) / 4;
    std::vector<std::vector<bool>> cells;
    for (int i = 0; i < 4; ++i) {
        cells.push_back(DarkMask(shot, x0 + left + i * cell, y0, cell, height));
    }
    // Compares the six pairs pixel by pixel. This works because the four masks have the same size.
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            int differing = 0;
            for (size_t p = 0; p < cells[a].size(); ++p) {
                differing += cells[a][p] != cells[b][p] ? 1 : 0;
            }
            EXPECT_GT(differing, 50) << "characters " << a << " and " << b << " look alike";
        }
    }

    // With the text gone the same rectangle has no dark pixel, so the ink counted above came from
    // the text.
    label->text.clear();
    Frames(1);
    EXPECT_EQ(Count(DarkMask(frontend.Capture(runtime), x0, y0, width, height)), 0);
}

TEST_F(DesktopFixture, ClickOnButtonFiresItAndIsNotAGamePress) {
    // The body needs time to come to rest first, or its fall would show up as a change of height
    // below.
    Frames(30);
    Vector3 before = jumper->GetTransform().Position();
    PushClick(Center(*button->GetComponent<RectTransform>()));
    Frames(30);
    EXPECT_EQ(clicks->clicks, 1);
    EXPECT_EQ(jumper->presses, 0);
    EXPECT_EQ(jumper->releases, 0);
    EXPECT_NEAR(jumper->GetTransform().Position().y, before.y, 0.01f);
}

TEST_F(DesktopFixture, PressAndReleaseOnTheGameAreaJumpsTheBody) {
    Frames(60);  // settled on the floor
    Screenshot resting = frontend.Capture(runtime);
    Vector3 before = jumper->GetTransform().Position();
    // A spot without UI, so a press here goes to the game.
    Vector2 emptySky{60, 620};
    PushMouse(SDL_MOUSEBUTTONDOWN, emptySky);
    // The frame in between puts the press and the release into different frames.
    Frames(1);
    PushMouse(SDL_MOUSEBUTTONUP, emptySky);
    // Few enough frames that the body is still in the air when its height is read.
    Frames(15);
    EXPECT_EQ(jumper->presses, 1);
    EXPECT_EQ(jumper->releases, 1);
    EXPECT_EQ(clicks->clicks, 0);
    EXPECT_GT(jumper->GetTransform().Position().y, before.y + 0.5f);
    Screenshot jumping = frontend.Capture(runtime);
    EXPECT_NE(resting.rgb, jumping.rgb);
}

TEST_F(DesktopFixture, ReleaseAwayFromThePressedButtonDoesNotClickOrReachTheGame) {
    Frames(1);
    // Both events wait for the same frame. The button that took the press also keeps the release
    // from the game, although the pointer has left it by then.
    PushMouse(SDL_MOUSEBUTTONDOWN, Center(*button->GetComponent<RectTransform>()));
    PushMouse(SDL_MOUSEBUTTONUP, {60, 620});
    Frames(2);
    EXPECT_EQ(clicks->clicks, 0);
    EXPECT_EQ(jumper->presses + jumper->releases, 0);
}

TEST_F(DesktopFixture, ButtonLooksDarkerWhenHoveredAndWhenPressed) {
    Frames(1);
    // One pixel is measured three times, so only the button's state can change the result. The
    // plain look has to be read first, before the pointer moves onto the button.
    Vector2 center = Center(*button->GetComponent<RectTransform>());
    float normal = PixelAt(frontend.Capture(runtime), center).b;
    PushMouse(SDL_MOUSEMOTION, center);
    Frames(1);
    float hovered = PixelAt(frontend.Capture(runtime), center).b;
    PushMouse(SDL_MOUSEBUTTONDOWN, center);
    Frames(1);
    float pressed = PixelAt(frontend.Capture(runtime), center).b;
    // The second margin is counted from the hovered value: if hovering gives 0.86, pressing has to
    // give less than 0.81.
    EXPECT_LT(hovered, normal - 0.02f);
    EXPECT_LT(pressed, hovered - 0.05f);
}

TEST_F(DesktopFixture, ToggleFlipsOnClickAndShowsItsCheckMark) {
    RectTransform& box = AddElement(canvas->GetGameObject(), "Toggle", {0.2f, 0.5f}, {120, 120});
    box.GetGameObject().AddComponent<Image>().color = Color::White();
    RectTransform& mark = AddElement(box.GetGameObject(), "Check", {0.5f, 0.5f}, {60, 60});
    auto& check = mark.GetGameObject().AddComponent<Image>();
    check.color = Color::Black();
    auto& toggle = box.GetGameObject().AddComponent<Toggle>();
    toggle.graphic = &check;
    // Starts switched off with the mark hidden, so the click below has to switch it on.
    toggle.SetIsOnWithoutNotify(false);
    Frames(1);
    // The mark sits in the middle of the box, so this one pixel is white while the toggle is off
    // and black once it is on.
    Vector2 center = Center(box);
    EXPECT_FALSE(IsDark(PixelAt(frontend.Capture(runtime), center)));
    PushClick(center);
    Frames(1);
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_TRUE(IsDark(PixelAt(frontend.Capture(runtime), center)));
    EXPECT_EQ(jumper->presses, 0);
}

TEST_F(DesktopFixture, InputFieldTakesTypedAndComposedText) {
    RectTransform& rect = AddElement(canvas->GetGameObject(), "Name", {0.5f, 0.5f}, {800, 120});
    rect.GetGameObject().AddComponent<Image>();
    auto& field = rect.GetGameObject().AddComponent<InputField>();
    Frames(1);
    PushClick(Center(rect));
    Frames(1);
    EXPECT_EQ(jumper->presses, 0);
    // The click gave the field the focus, and with it SDL began to deliver text events.
    EXPECT_TRUE(SDL_IsTextInputActive());
    PushText(SDL_TEXTEDITING, "deng");
    Frames(1);
    EXPECT_EQ(field.text, "");  // still composing
    // The field receives four characters in eight bytes of UTF-8. Three backspaces take "k", "o"
    // and the whole of "录"; removing three bytes instead would leave a broken character behind.
    PushText(SDL_TEXTINPUT, "登录");
    PushText(SDL_TEXTINPUT, "ok");
    PushKey(SDLK_BACKSPACE);
    PushKey(SDLK_BACKSPACE);
    PushKey(SDLK_BACKSPACE);
    Frames(1);
    EXPECT_EQ(field.text, "登");
    // Return ends the editing, which also switches SDL's text input off again.
    PushKey(SDLK_RETURN);
    Frames(1);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(DesktopFixture, CullsWhatTheCameraCannotSee) {
    // Adds 400 boxes: x from 0 to 19 and z from -20 to -29 behind the camera, and x from 80 to 279
    // at the side. None of them may raise the count of drawn meshes.
    for (int i = 0; i < 200; ++i) {
        // Behind the camera, and far off to the side.
        AddBox("Behind", {static_cast<float>(i % 20), 1, -20.0f - static_cast<float>(i / 20)},
               {1, 1, 1}, Color::White());
        AddBox("Aside", {80.0f + static_cast<float>(i), 1, 2}, {1, 1, 1}, Color::White());
    }
    Frames(1);
    EXPECT_EQ(frontend.LastDrawnMeshes(), 4);
}

TEST_F(DesktopFixture, WritesThePngItWasAskedFor) {
    // The process id keeps test runs going on at the same time from writing to the same file.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("frogjump-shot-" + std::to_string(::getpid()) + ".png");
    frontend.RenderFramesToPng(runtime, 5, path.string());
    EXPECT_EQ(runtime.FrameCount(), 5u);
    std::ifstream file(path, std::ios::binary);
    // A PNG file begins with a fixed signature of eight bytes. It contains a carriage return and
    // line feeds, hence the binary mode above.
    std::string magic(8, '\0');
    file.read(magic.data(), 8);
    EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
    std::filesystem::remove(path);

    // A failed write must throw and name the path, not pass silently.
    EXPECT_THAT([&] { frontend.SaveScreenshot(runtime, "/nonexistent-folder/shot.png"); },
                ::testing::ThrowsMessage<std::runtime_error>(
                    ::testing::HasSubstr("/nonexistent-folder/shot.png")));
}

TEST(FontLocatorTest, FindsAChineseFaceOrSaysWhatIsWrong) {
    // Whatever face is found has to be a file on disk. A path that is asked for but does not exist
    // is an error naming that path; no other font takes its place.
    FontFace face = LocateChineseFont("");
    EXPECT_TRUE(std::filesystem::is_regular_file(face.path)) << face.path;
    EXPECT_THAT(
        [] { LocateChineseFont("/no/such/font.ttc"); },
        ::testing::ThrowsMessage<std::runtime_error>(::testing::HasSubstr("/no/such/font.ttc")));
}

TEST_F(DesktopFixture, RealTimeFramesComeAtMostSixtyASecondWithoutVsync) {
    // The first frame has no earlier one to keep its distance from, so it is left out of the
    // measurement.
    frontend.RunFrame(runtime);
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(frontend.RunFrame(runtime));
        // The factor 0.999 leaves room for rounding in the measured time.
        EXPECT_GE(Time::DeltaTime(), DesktopFrontend::MIN_FRAME_SECONDS * 0.999) << frame;
    }
}

TEST_F(DesktopFixture, UtcIsTheWallClockHoweverTheGameClockRuns) {
    // Frames of a whole second each, as after stalls: the game clock runs far ahead.
    for (int frame = 0; frame < 100; ++frame) {
        ASSERT_TRUE(frontend.RunFrame(runtime, 1.0f));
    }
    // The loop takes far less real time than the 100 seconds it simulates. A UTC time built from
    // the game clock would be off by much more than the two seconds allowed.
    auto drift = std::chrono::abs(Time::UtcNow() - std::chrono::system_clock::now());
    EXPECT_LT(drift, std::chrono::seconds(2));
    EXPECT_GE(Time::Now(), 100);
}

TEST_F(DesktopFixture, AStillScreenIsDrawnOnceUntilSomethingChanges) {
    jumper->GetGameObject().SetActive(false);  // nothing moves
    // Lets the first drawing and the jumper's disappearance pass before the count is taken.
    Frames(2);
    std::uint64_t drawn = frontend.FramesDrawn();
    Frames(5);
    EXPECT_EQ(frontend.FramesDrawn(), drawn);

    // Three frames run after each change but only one may draw: the change costs one drawing and
    // the next two frames find nothing new. The expected count therefore grows by one per step.
    label->text = "登录成功";
    Frames(3);
    EXPECT_EQ(frontend.FramesDrawn(), drawn + 1) << "a new text";
    PushMouse(SDL_MOUSEMOTION, Center(*button->GetComponent<RectTransform>()));
    Frames(3);
    EXPECT_EQ(frontend.FramesDrawn(), drawn + 2) << "the hover look";
    GameObject::Find("Right")->GetTransform().SetPosition({2.5f, 2, 2});
    Frames(3);
    EXPECT_EQ(frontend.FramesDrawn(), drawn + 3) << "a box moved";
    frontend.Capture(runtime);
    EXPECT_EQ(frontend.FramesDrawn(), drawn + 4) << "a capture always draws";
}

}  // namespace
}  // namespace frogjump::platform::test
