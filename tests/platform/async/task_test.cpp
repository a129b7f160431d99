/*
 * Checks the coroutine task type: when a task runs, where it resumes, how results and errors
 * travel, and what becomes of suspended frames when the runtime ends. The tests hold a task back
 * with a completion that they set by hand. Setting it queues the waiting coroutine, and the next
 * frame resumes it, which is why a driver step stands between setting a result and reading what
 * depends on it. The shutdown tests make their own runtime in an inner scope, so that they can
 * look at the outcome after it is gone.
 */
#include "platform/async/Task.h"

#include <gmock/gmock.h>

#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/async/Delay.h"
#include "tests/platform/RuntimeFixture.h"

namespace frogjump::platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Tasks : public RuntimeFixture {
  protected:
    std::vector<std::string> steps;

    // Logs a step on either side of the wait, so the list tells whether the coroutine is suspended
    // or has passed it.
    Task<int> AddAfter(Task<int> wait, int amount) {
        steps.push_back("before wait");
        int value = co_await wait;
        steps.push_back("after wait");
        co_return value + amount;
    }
};

TEST_F(Tasks, StartEagerlyAndRunSynchronouslyUntilTheFirstRealWait) {
    // The awaited task is already finished, so there is nothing to wait for and 1 + 2 is ready
    // without a frame.
    Task<int> done = AddAfter(FromResult(1), 2);
    EXPECT_THAT(steps, ElementsAre("before wait", "after wait"));
    ASSERT_TRUE(done.IsCompleted());
    EXPECT_EQ(done.Result(), 3);

    steps.clear();
    Completion<int> pending;
    Task<int> waiting = AddAfter(pending.GetTask(), 2);
    EXPECT_THAT(steps, ElementsAre("before wait"));
    EXPECT_FALSE(waiting.IsCompleted());
    pending.SetResult(1);
    driver.Step();
    EXPECT_EQ(waiting.Result(), 3);
}

TEST_F(Tasks, ContinuationResumesOnTheMainThreadDuringTheFrameLoop) {
    Completion<int> pending;
    std::thread::id resumedOn;
    auto waiter = [&]() -> Task<> {
        co_await pending.GetTask();
        resumedOn = std::this_thread::get_id();
    };
    Task<> task = waiter();

    std::thread worker([&] { pending.SetResult(5); });
    // After the join the result is certainly set, so a task that is still incomplete proves that
    // its continuation was queued and not run by the worker.
    worker.join();
    EXPECT_FALSE(task.IsCompleted()) << "nothing resumes on the worker";
    driver.Step();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(Tasks, ErrorsPropagateToTheAwaitingCaller) {
    // The co_return behind the throw cannot be reached, but it makes this lambda a coroutine, so
    // the exception is stored in the task and surfaces at the co_await.
    auto failing = []() -> Task<int> {
        throw std::runtime_error("boom");
        co_return 0;
    };
    auto caller = [&]() -> Task<std::string> {
        try {
            co_await failing();
        } catch (const std::runtime_error& error) {
            co_return std::string("caught ") + error.what();
        }
        co_return std::string("not caught");
    };
    Task<std::string> result = caller();
    driver.Step();
    EXPECT_EQ(result.Result(), "caught boom");
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty()) << "an observed failure is not logged";
}

TEST_F(Tasks, UnobservedFailureOfAFireAndForgetTaskIsLoggedAtErrorLevel) {
    Completion<> gate;
    // The gate is a by-value parameter, so the coroutine frame holds its own copy. Setting the
    // original still releases the wait, since copies share one state.
    auto operation = [](Completion<> wait) -> Task<> {
        co_await wait.GetTask();
        throw std::runtime_error("upload failed");
    };
    operation(gate).Forget();
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    gate.SetResult();
    driver.Step();
    EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre(HasSubstr("upload failed")));
}

TEST_F(Tasks, SeveralCallersMayAwaitOneResult) {
    Completion<int> shared;
    int sum = 0;
    // The right side of += is evaluated before sum is read, so the old value is not held across
    // the wait and the two additions give 0 + 4 + 4 = 8.
    auto add = [&](Task<int> task) -> Task<> { sum += co_await task; };
    Task<> first = add(shared.GetTask());
    Task<> second = add(shared.GetTask());
    shared.SetResult(4);
    driver.Step();
    EXPECT_EQ(sum, 8);
    EXPECT_THROW(shared.SetResult(1), std::logic_error) << "a result is set once";
}

TEST_F(Tasks, DelayFollowsTheRuntimeClock) {
    Task<> wait = Delay(100);
    driver.StepFrames(5, 0.019f);
    EXPECT_FALSE(wait.IsCompleted()) << "95 ms have passed";
    // Delay counts milliseconds and steps count seconds: ten more bring the clock to 105 ms, past
    // the 100 asked for.
    driver.Step(0.01f);
    EXPECT_TRUE(wait.IsCompleted());
}

TEST_F(Tasks, ChainedWaitsAllResumeWithinOneFrame) {
    Completion<int> source;
    Task<int> inner = AddAfter(source.GetTask(), 1);
    Task<int> outer = AddAfter(inner, 10);
    source.SetResult(0);
    // Finishing inner with 0 + 1 queues outer while the queue is being worked through. Outer must
    // run in the same frame to reach 1 + 10 = 11.
    driver.Step();
    EXPECT_EQ(outer.Result(), 11);
}

// Sets a flag when the coroutine frame that holds it is freed.
struct FreedFlag {
    bool* freed;
    // Destroying a suspended coroutine frame destroys its locals, so this runs even if the
    // coroutine does not resume. The flag must outlive the frame.
    ~FreedFlag() { *freed = true; }
};

TEST(TaskShutdown, ContinuationQueuedWhenTheRuntimeEndsIsFreed) {
    bool freed = false;
    {
        Runtime runtime;
        Completion<> gate;
        // Captures nothing and takes the flag as a pointer, so the frame does not refer back to
        // the lambda object.
        auto waiter = [](Completion<> wait, bool* flag) -> Task<> {
            FreedFlag guard{flag};
            co_await wait.GetTask();
        };
        waiter(gate, &freed).Forget();
        gate.SetResult();  // queued for the next frame, which never comes
    }
    EXPECT_TRUE(freed);
}

// Frames suspended on results that have not come when the runtime ends are freed with it: a
// timed wait, a result that is set only later, and a caller waiting on such a task. The late
// result resumes nothing.
TEST(TaskShutdown, FramesStillWaitingWhenTheRuntimeEndsAreFreed) {
    bool freedOnDelay = false;
    bool freedOnGate = false;
    bool freedCaller = false;
    bool resumed = false;
    // Kept outside the scope so that it can be set after the runtime has ended, and optional so
    // that it is created only once a runtime exists.
    std::optional<Completion<>> gate;
    {
        Runtime runtime;
        gate.emplace();
        auto onDelay = [](bool* flag) -> Task<> {
            FreedFlag guard{flag};
            co_await Delay(60000);
        };
        auto onGate = [](Completion<> wait, bool* flag, bool* resumed) -> Task<> {
            FreedFlag guard{flag};
            co_await wait.GetTask();
            *resumed = true;
        };
        auto caller = [](Task<> inner, bool* flag) -> Task<> {
            FreedFlag guard{flag};
            co_await inner;
        };
        onDelay(&freedOnDelay).Forget();
        // The caller's frame holds the inner task as its parameter, so two suspended frames depend
        // on this one gate.
        caller(onGate(*gate, &freedOnGate, &resumed), &freedCaller).Forget();
        runtime.Frame(0.1f);
    }
    EXPECT_TRUE(freedOnDelay);
    EXPECT_TRUE(freedOnGate);
    EXPECT_TRUE(freedCaller);

    // The frames are gone by now, so a continuation still attached to the gate would run on freed
    // memory.
    gate->SetResult();
    EXPECT_FALSE(resumed);
}

}  // namespace
}  // namespace frogjump::platform::testing
