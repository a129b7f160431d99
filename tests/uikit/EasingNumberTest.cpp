/*
 * Tests how EasingNumber moves the number in a Text label to a target over a duration. The fixture
 * puts both components on one object; a test writes the label, calls SetValue() and advances
 * frames through driver, then reads the label's text and, in some tests, its colour. At least one
 * step lies between SetValue() and the check of its result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"
#include "tests/platform/RuntimeFixture.h"
#include "uikit/EasingNumber.h"

namespace frogjump::uikit::testing {
namespace {

using namespace platform;

constexpr Color RESTING{0, 0, 1, 1};

class EasingNumberTest : public platform::testing::RuntimeFixture {
  protected:
    // Runs after the members below are initialised, so the colour is set when EasingNumber is
    // already attached.
    EasingNumberTest() { label.color = RESTING; }

    void Show(std::string text) { label.text = std::move(text); }

    GameObject& object = GameObject::Create("Number");
    Text& label = object.AddComponent<Text>();
    EasingNumber& number = object.AddComponent<EasingNumber>();
};

void ExpectColorNear(Color actual, Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 0.02f);
    EXPECT_NEAR(actual.g, expected.g, 0.02f);
    EXPECT_NEAR(actual.b, expected.b, 0.02f);
    EXPECT_NEAR(actual.a, expected.a, 0.02f);
}

TEST_F(EasingNumberTest, CountsToTheTargetOverTheDurationTintedAtTheMidpoint) {
    Show("10");
    number.SetValue(20, 1000);
    std::vector<long> shown;
    std::vector<Color> colors;
    // Entry i is taken after i + 1 steps of 1/60 s: entry 29 at 0.5 s, entry 58 at 59/60 s, just
    // short of the end, and entry 62 at 1.05 s. The 70 steps run past the duration of 1 s.
    for (int frame = 0; frame < 70; ++frame) {
        driver.Step(1.0f / 60);
        shown.push_back(std::stol(label.text));
        colors.push_back(label.color);
    }
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_LE(shown[i - 1], shown[i]);
    }
    EXPECT_EQ(shown.front(), 10);
    EXPECT_EQ(shown[29], 15) << "half way after half a second";
    // Half-and-half between the resting blue and the red tip colour at the midpoint.
    ExpectColorNear(colors[29], {0.5f, 0, 0.5f, 1});
    EXPECT_NE(colors[10], RESTING);
    EXPECT_EQ(shown[58], 19) << "still moving just before the end";
    EXPECT_EQ(label.text, "20");
    EXPECT_EQ(label.color, RESTING);
    EXPECT_EQ(colors[62], RESTING) << "the final write comes right after the end";
}

TEST_F(EasingNumberTest, ShowsTheFloatRoundedTargetThenTheExactTargetOneFrameLater) {
    Show("0");
    number.SetValue(123456789012, 500);
    // One step passes the whole 500 ms. Floats between 2^36 and 2^37 are 8192 apart, and the
    // nearest to 123456789012 is 15070409 * 8192 = 123456790528.
    driver.Step(1.0f);
    EXPECT_EQ(label.text, "123456790528") << "beyond 2^24 a moving number has float precision";
    driver.Step();
    EXPECT_EQ(label.text, "123456789012");
    EXPECT_EQ(label.color, RESTING);
}

TEST_F(EasingNumberTest, ZeroOrNegativeDurationWritesTheValueOnTheNextFrame) {
    struct Case {
        std::string before;
        int64_t value;
        int32_t milliseconds;
        std::string after;
    };
    for (const Case& c : {Case{"", 5, 0, "5"}, Case{"7", -3, 0, "-3"}, Case{"1", 7, -500, "7"}}) {
        SCOPED_TRACE(c.after);
        Show(c.before);
        number.SetValue(c.value, c.milliseconds);
        driver.Step();
        EXPECT_EQ(label.text, c.after);
        EXPECT_EQ(label.color, RESTING);
        // Nothing is left running: a text written afterwards stays.
        Show("unchanged");
        driver.StepFrames(5);
        EXPECT_EQ(label.text, "unchanged");
    }
}

TEST_F(EasingNumberTest, StartsFromTheNumberTheLabelShows) {
    struct Case {
        std::string text;
        int64_t from;
    };
    // Surrounding blanks and a sign are accepted. Other text counts as 0, and so does the last
    // number, which is beyond the int64_t maximum of about 9.2e18.
    for (const Case& c :
         {Case{"42", 42}, Case{" \t42 ", 42}, Case{"+7", 7}, Case{"-3", -3}, Case{"", 0},
          Case{"abc", 0}, Case{"4 2", 0}, Case{"12abc", 0}, Case{"99999999999999999999", 0}}) {
        SCOPED_TRACE(c.text);
        Show(c.text);
        // A very long animation: the first frame still shows the starting number.
        number.SetValue(c.from < 0 ? -1000 : 1000, 1000000);
        driver.Step();
        EXPECT_EQ(label.text, std::to_string(c.from));
    }
}

TEST_F(EasingNumberTest, NewValueDuringAnAnimationStartsFromTheNumberShown) {
    Show("0");
    number.SetValue(100, 1000);
    driver.StepFrames(30);
    long halfway = std::stol(label.text);
    // Makes sure the number is well away from 0, or a restart from 0 could pass for one from the
    // number shown.
    ASSERT_GT(halfway, 40);
    number.SetValue(0, 1000);
    driver.Step();
    EXPECT_NEAR(std::stol(label.text), halfway, 1);
    driver.StepFrames(62);
    EXPECT_EQ(label.text, "0");
}

TEST_F(EasingNumberTest, PendingChangeWaitsWhileTheObjectIsInactive) {
    Show("1");
    number.SetValue(9, 0);
    // No frame has run since SetValue(), so the change is still pending.
    object.SetActive(false);
    driver.StepFrames(3);
    EXPECT_EQ(label.text, "1");
    object.SetActive(true);
    driver.Step();
    EXPECT_EQ(label.text, "9");
}

}  // namespace
}  // namespace frogjump::uikit::testing
