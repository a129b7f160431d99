// The game's screen drawing its 3D view below the screen's resolution, as the browser does
// when frames come slowly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/frontend/GameScreen.h"
#include "platform/frontend/desktop/FontLocator.h"
#include "platform/frontend/desktop/Screenshot.h"
#include "platform/frontend/desktop/TtfTextRasterizer.h"
#include "tests/platform/desktop/DesktopFixture.h"

namespace frogjump::platform::test {
namespace {

// The mean difference of the two pictures' channels, out of 255.
double MeanDifference(const Screenshot& a, const Screenshot& b) {
    double total = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        total += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    }
    return total / static_cast<double>(a.rgb.size());
}

// Whether the two pictures are the same inside `rect` (screen pixels from the lower left).
bool SameInside(const Screenshot& a, const Screenshot& b, const Rect& rect) {
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.y + rect.height); ++y) {
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.x + rect.width); ++x) {
            Color left = a.At(x, y);
            Color right = b.At(x, y);
            if (left.r != right.r || left.g != right.g || left.b != right.b) {
                return false;
            }
        }
    }
    return true;
}

Rect InnerBounds(const RectTransform& rect) {
    auto corners = rect.ScreenCorners();
    return {std::ceil(corners[0].x), std::ceil(corners[0].y),
            std::floor(corners[2].x - corners[0].x) - 1,
            std::floor(corners[2].y - corners[0].y) - 1};
}

TEST_F(DesktopFixture, AViewDrawnAtHalfTheResolutionLooksTheSameUnderTheSameUi) {
    Frames(2);
    Screenshot full = frontend.Capture(runtime);
    GameScreen screen(std::make_unique<TtfTextRasterizer>(LocateChineseFont("")),
                      WindowOptions{}.layoutSize, [](bool) {});
    Vector2 pixels = frontend.ScreenPixels();
    // What the window showed before is no longer there to pass for the view.
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(screen.Draw(runtime, pixels, true, 0.5f));
    Screenshot half = Screenshot::ReadBackBuffer(full.width, full.height);

    // The same view, only softer at the edges: not blank, not turned over, not shifted.
    EXPECT_LT(MeanDifference(full, half), 3.0) << MeanDifference(full, half);
    // The UI keeps the screen's own pixels: the label's glyphs and the button are exact.
    EXPECT_TRUE(SameInside(full, half, InnerBounds(*label->GetComponent<RectTransform>())));
    EXPECT_TRUE(SameInside(full, half, InnerBounds(*button->GetComponent<RectTransform>())));
    EXPECT_FALSE(SameInside(full, half, {0, 0, pixels.x, pixels.y})) << "the view is softer";
}

}  // namespace
}  // namespace frogjump::platform::test
