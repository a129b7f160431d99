/*
 * Checks the counter display, which shows a stored lifetime less the time since a fixed birth
 * date, split over six labels. SetUp sets the clock and opens "Main"; signing in makes the display
 * visible, and its labels then ease from zero to the remaining time and count down. Expected
 * values use years of 365 and months of 30 days. They are worked out from the clock at the time of
 * the check, because stepping frames moves it on.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "scenes/CounterDisplay.h"
#include "screens/SecondsBreakdown.h"
#include "screens/TotalSecondsUI.h"
#include "tests/screens/ScreensFixture.h"

namespace frogjump::screens::testing {
namespace {

using namespace platform;
using namespace std::chrono;

constexpr std::int64_t LIFETIME = 6'000'000'000;
// Half of LIFETIME: the remaining 3,000,000,000 s make 95 years and the whole lifetime 190, far
// enough apart to tell which of the two the labels head for.
constexpr std::int64_t ELAPSED = 3'000'000'000;

// "Main" with the clock set ELAPSED seconds after the counter's birth date.
class TotalSecondsUITest : public ScreensFixture {
  protected:
    void SetUp() override {
        runtime.GetClock().SetUtcNow(sys_days{year{1926} / 8 / 17} + seconds(ELAPSED));
        Load("Main");
        Dialog().ok->Click();
        driver.Step();
    }

    // Usable only while the display is visible, since the lookup by name gives null for hidden
    // labels, which is what Visible() relies on. The order matches Parts(), so the two arrays
    // compare directly.
    static std::array<std::int64_t, 6> Labels() {
        std::array<std::int64_t, 6> values{};
        const char* names[] = {"Years", "Months", "Days", "Hours", "Minutes", "Seconds"};
        for (int i = 0; i < 6; ++i) {
            values[i] = std::stoll(Find(names[i])->GetComponent<Text>()->text);
        }
        return values;
    }
    static std::array<std::int64_t, 6> Parts(std::int64_t seconds) {
        SecondsBreakdown p = SecondsBreakdown::Of(seconds, 365, 30);
        return {p.years, p.months, p.days, p.hours, p.minutes, p.seconds};
    }
    static bool Visible() { return Find("Years") != nullptr; }
    std::int64_t Elapsed() const {
        return duration_cast<seconds>(Time::UtcNow() - sys_days{year{1926} / 8 / 17}).count();
    }
    // Signs in and steps until the eased update is over; false if the years label ever went
    // beyond the remaining time on the way.
    bool SignInAndSettle(std::int64_t lifetime) {
        store->Set("/totalSeconds", lifetime);
        SignInDirectly("alice", Record(0, 0));
        bool withinRemaining = true;
        for (int frame = 0; frame < 90; ++frame) {
            StepUntil([] { return true; });
            driver.Step();
            // Checked on each frame and not just at the end, as a label that overshoots and comes
            // back would otherwise pass.
            withinRemaining = withinRemaining && Labels()[0] <= Parts(lifetime - ELAPSED)[0];
        }
        return withinRemaining;
    }
};

TEST_F(TotalSecondsUITest, HiddenUntilSignInThenShowsZeroAndEasesToTheRemainingTime) {
    EXPECT_FALSE(Visible());
    SignInDirectly("alice", Record(0, 0));
    ASSERT_TRUE(Visible());
    EXPECT_EQ(Labels(), (std::array<std::int64_t, 6>{0, 0, 0, 0, 0, 0}));

    EXPECT_TRUE(SignInAndSettle(LIFETIME)) << "the labels never head for the whole lifetime";
    EXPECT_EQ(Labels(), Parts(LIFETIME - Elapsed()));
}

// When the remaining time is a multiple of 60 the seconds label reads 0. One second later it reads
// 59 and the minutes drop by one; adding 59 modulo 60 does that without going negative, so 17
// gives 16 and 0 gives 59.
TEST_F(TotalSecondsUITest, CountsDownOneSecondPerSecondAcrossAMinute) {
    ASSERT_TRUE(SignInAndSettle(LIFETIME));
    // Move on to the last second of a minute.
    while ((LIFETIME - Elapsed()) % 60 != 0) {
        driver.Step();
    }
    // One more frame lets the labels catch up with the clock reading at which the loop stopped.
    driver.Step();
    std::array<std::int64_t, 6> before = Labels();
    ASSERT_EQ(before[5], 0);
    driver.StepSeconds(1);
    driver.Step();
    std::array<std::int64_t, 6> after = Labels();
    EXPECT_EQ(after[5], 59);
    EXPECT_EQ(after[4], (before[4] + 59) % 60);
}

TEST_F(TotalSecondsUITest, FollowsChangesOfTheCounterThroughItsWatch) {
    ASSERT_TRUE(SignInAndSettle(LIFETIME));
    // The remaining time starts near 5 h 20 min past a whole day, so the few seconds spent
    // stepping do not change the hour and the added 3600 s move it from 5 to 6.
    std::int64_t hours = Labels()[3];
    store->Set("/totalSeconds", LIFETIME + 3600);
    // The condition never holds, so this simply runs 60 frames, sleeping briefly when nothing is
    // pending, to let the watch deliver the new value.
    StepUntil([] { return false; }, 60);
    EXPECT_EQ(Labels()[3], (hours + 1) % 24);
    EXPECT_EQ(Find(scenes::COUNTER_DISPLAY)->GetComponent<TotalSecondsUI>()->_timeSpan,
              seconds(LIFETIME + 3600));
}

TEST_F(TotalSecondsUITest, ACounterSmallerThanTheTimeElapsedShowsNoPositiveNumber) {
    // The result is ignored on purpose: 1,000,000,000 - 3,000,000,000 s is -63 years, and labels
    // easing down from 0 are above that on the way.
    SignInAndSettle(1'000'000'000);
    for (std::int64_t value : Labels()) {
        EXPECT_LE(value, 0);
    }
    EXPECT_LT(Labels()[0], 0);
}

TEST_F(TotalSecondsUITest, AMissingCounterIsReportedAndTheLabelsStayAtZero) {
    store->Set("/totalSeconds", nullptr);
    SignInDirectly("alice", Record(0, 0));
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_EQ(DialogText(), "时间获取错误");
    Dialog().ok->Click();
    // Long enough for a running countdown to move the seconds label away from 0.
    driver.StepSeconds(2);
    EXPECT_EQ(Labels(), (std::array<std::int64_t, 6>{0, 0, 0, 0, 0, 0})) << "no countdown";
}

TEST_F(TotalSecondsUITest, OneDisplaySurvivesEverySceneLoad) {
    SignInDirectly("alice", Record(0, 0));
    Load("Game");
    EXPECT_TRUE(Visible());
    Load("Main");
    Load("Main");
    int displays = 0;
    // The display lives in the persistent scene, so one left over from a repeated load of "Main"
    // would be counted here as a second root.
    for (GameObject* root : runtime.PersistentScene().RootObjects()) {
        displays += root->GetComponent<TotalSecondsUI>() != nullptr;
    }
    EXPECT_EQ(displays, 1);
}

}  // namespace
}  // namespace frogjump::screens::testing
