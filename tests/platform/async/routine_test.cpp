/*
 * Checks how a component's coroutines advance with the frame loop. The stepper appends a number
 * and then waits for the next frame, so its list shows how often its routines were resumed. The
 * tests start routines, run frames and compare that list with the scheduler's count.
 */
#include "platform/async/Routine.h"

#include <gmock/gmock.h>

#include "platform/async/RoutineScheduler.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "tests/platform/RuntimeFixture.h"

namespace frogjump::platform::testing {
namespace {

using ::testing::ElementsAre;

class Stepper : public Component {
  public:
    std::vector<int> steps;

    Routine CountTo(int last) {
        for (int i = 1; i <= last; ++i) {
            steps.push_back(i);
            co_await NextFrame();
        }
    }
};

class Routines : public RuntimeFixture {
  protected:
    // The base class is built first, so the runtime already exists when this object is created.
    Stepper& stepper = GameObject::Create("o").AddComponent<Stepper>();
};

TEST_F(Routines, FirstStepRunsAtOnceThenOneStepPerFrameUntilDone) {
    stepper.StartRoutine(stepper.CountTo(3));
    EXPECT_THAT(stepper.steps, ElementsAre(1));
    driver.Step();
    EXPECT_THAT(stepper.steps, ElementsAre(1, 2));
    // The first of these frames records 3, the next lets the loop end, and the rest must add
    // nothing.
    driver.StepFrames(5);
    EXPECT_THAT(stepper.steps, ElementsAre(1, 2, 3));
    EXPECT_EQ(runtime.GetRoutines().Count(), 0u) << "a finished routine is freed";
}

TEST_F(Routines, StopAllEndsEveryRoutineOfTheComponent) {
    stepper.StartRoutine(stepper.CountTo(10));
    stepper.StartRoutine(stepper.CountTo(10));
    driver.Step();
    stepper.StopAllRoutines();
    driver.StepFrames(3);
    // The two routines advance side by side: both record 1 when started and 2 in the single frame.
    EXPECT_THAT(stepper.steps, ElementsAre(1, 1, 2, 2));
}

TEST_F(Routines, RoutinesEndWhenTheComponentIsDisabledOrDestroyed) {
    stepper.StartRoutine(stepper.CountTo(10));
    stepper.SetEnabled(false);
    // Enabling again must not revive the routine, or the two frames below would add 2 and 3.
    stepper.SetEnabled(true);
    driver.StepFrames(2);
    EXPECT_THAT(stepper.steps, ElementsAre(1));

    stepper.StartRoutine(stepper.CountTo(10));
    Destroy(stepper.GetGameObject());
    driver.StepFrames(3);
    EXPECT_EQ(runtime.GetRoutines().Count(), 0u);
}

}  // namespace
}  // namespace frogjump::platform::testing
