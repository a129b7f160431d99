#include "platform/services/Clock.h"
#include "server/EarningAllowance.h"
#include "tests/gameplay/GameSceneFixture.h"

namespace frogjump::gameplay::testing {
namespace {

struct LandingCase {
    float charge;
    // How far the frog's centre stands past the edge of its stage, towards the next one.
    float overhang;
};

// The earning allowance lets a player earn as fast as the quickest scoring landing allows. The
// quickest is a short hop between two wide stages at the smallest spawn distance, the frog
// overhanging the edge as far as it can; none of these may score sooner than the allowance's
// bound, the hold of the charge included, or honest players would be refused.
class ShortestScoringLandingTest : public GameSceneTest,
                                   public ::testing::WithParamInterface<LandingCase> {
  protected:
    void PlaceTheClosestCourse(float overhang) {
        Stage& current = *StageManager::CurrentStage();
        Stage& next = *StageManager::NextStage();
        Vector3 direction = CourseDirection();
        for (Stage* stage : {&current, &next}) {
            Vector3 scale = stage->GetTransform().LocalScale();
            stage->GetTransform().SetLocalScale({WIDE, scale.y, WIDE});
        }
        Vector3 start = current.GetTransform().Position();
        next.GetTransform().SetPosition(start + direction * StageManager().minDistance);
        Vector3 edge = start + direction * (WIDE / 2 + overhang);
        FrogObject().GetTransform().SetPosition({edge.x, FrogPosition().y, edge.z});
        StepSeconds(0.2f);
        events.clear();
    }

    static constexpr float WIDE = 1.4f;
};

TEST_P(ShortestScoringLandingTest, NoLandingScoresSoonerThanTheAllowanceAssumes) {
    PlaceTheClosestCourse(GetParam().overhang);
    double start = runtime.GetClock().Now();
    TheFrog().Jump(GetParam().charge);
    ASSERT_TRUE(StepUntil([&] { return Count("succeed") > 0 || Count("fail") > 0; }, 3));
    double held = std::max<double>(GetParam().charge / 2, FrameSeconds());
    double landing = held + (runtime.GetClock().Now() - start);
    if (Count("succeed") > 0) {
        EXPECT_GE(landing * 1000, server::SHORTEST_SCORING_LANDING_MS);
    }
}

// The hop that scores soonest of all (0.135 s held, 0.27 s flown) does score, so the cases
// above do reach the edge of what the physics allows.
TEST_F(ShortestScoringLandingTest, TheQuickestHopScores) {
    PlaceTheClosestCourse(0.19f);
    TheFrog().Jump(0.27f);
    ASSERT_TRUE(StepUntil([&] { return Count("succeed") > 0 || Count("fail") > 0; }, 3));
    EXPECT_EQ(Count("succeed"), 1);
}

INSTANTIATE_TEST_SUITE_P(Hops, ShortestScoringLandingTest,
                         ::testing::Values(LandingCase{0.2f, 0.19f}, LandingCase{0.22f, 0.19f},
                                           LandingCase{0.25f, 0.19f}, LandingCase{0.27f, 0.19f},
                                           LandingCase{0.3f, 0.19f}, LandingCase{0.33f, 0.19f},
                                           LandingCase{0.27f, 0.1f}, LandingCase{0.3f, 0.0f}));

}  // namespace
}  // namespace frogjump::gameplay::testing
