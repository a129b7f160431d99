#include <gtest/gtest.h>

#include "gameplay/Game.h"
#include "gameplay/effects/SinkBeforeResult.h"
#include "tests/gameplay/GameSceneFixture.h"

namespace frogjump::gameplay::testing {
namespace {

class SinkBeforeResultTest : public GameSceneTest {
  protected:
    static GameObject& Panel() {
        return *GameObject::Find("GameManager")->GetComponent<Game>()->resultUI;
    }
};

// The run ends at the fall, as always: the result panel is open from that frame on. Only its
// drawing waits, at zero size, while the frog sinks, and then it is shown at its own size.
TEST_F(SinkBeforeResultTest, TheResultPanelOpensAtTheFallButShowsOnlyAfterTheFrogHasSunk) {
    const Vector3 panelScale = Panel().GetTransform().LocalScale();
    ASSERT_TRUE(DropIntoTheFallVolume());
    const float fallTime = Time::Now();
    const float fallHeight = FrogPosition().y;

    EXPECT_TRUE(Panel().IsActiveSelf());
    while (Time::Now() - fallTime < SinkBeforeResult::SECONDS - FrameSeconds()) {
        ASSERT_EQ(Panel().GetTransform().LocalScale(), Vector3::Zero());
        StepFrames(1);
    }
    StepFrames(2);

    EXPECT_TRUE(Panel().IsActiveSelf());
    EXPECT_EQ(Panel().GetTransform().LocalScale(), panelScale);
    // Half a second of falling from rest under gravity: more than a unit.
    EXPECT_LT(FrogPosition().y, fallHeight - 1);
}

}  // namespace
}  // namespace frogjump::gameplay::testing
