/*
 * Checks behaviour of the in-memory backend that depends on exact frames, which a real server's
 * timing would blur. Tests change the store through the fixture's clients, call driver.Step to let
 * the backend deliver, and then count what a ValueRecorder saw. Since delivery waits for a step,
 * the number of steps between a change and its check is part of what is tested.
 */
#include <gtest/gtest.h>

#include "tests/platform/hosted/ClientSuiteFixture.h"

namespace frogjump::platform::testing {
namespace {

class InMemoryBackendTest : public ClientSuiteFixture<InMemoryClients> {};

TEST_F(InMemoryBackendTest, ResultsArriveOnTheFrameLoopNotDuringTheCall) {
    clients.SetVersion("1");
    App app = clients.NewApp();
    Task<DataSnapshot> read = Database::GetInstance(app).GetReference("/version").GetValueAsync();
    // The value is already in the store, yet the task stays open until a frame runs, so callers
    // cannot come to rely on an answer during the call.
    EXPECT_FALSE(read.IsCompleted());
    driver.Step();
    ASSERT_TRUE(read.IsCompleted());
    EXPECT_EQ(read.Result().GetValue(), Value("1"));
}

TEST_F(InMemoryBackendTest, ARemovedValueArrivesAsAMissingSnapshot) {
    clients.SetTotalSeconds(5);
    App app = clients.NewApp();
    ValueRecorder recorder;
    Database::GetInstance(app)
        .GetReference("/totalSeconds")
        .ValueChanged.Add(&recorder, &ValueRecorder::OnChanged);
    // Storing null removes the value. The watcher still gets a snapshot for it, one whose Exists
    // is false, and not a missing pointer.
    clients.Store().Set("/totalSeconds", nullptr);
    driver.Step();
    // One step is enough for both reports: the initial 5 and the removal.
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_TRUE(recorder.seen[0].snapshot->Exists());
    ASSERT_TRUE(recorder.seen[1].snapshot);
    EXPECT_FALSE(recorder.seen[1].snapshot->Exists());
}

TEST_F(InMemoryBackendTest, AFailingHandlerIsLoggedAndKeepsItsWatch) {
    clients.SetTotalSeconds(5);
    App app = clients.NewApp();
    ValueRecorder recorder;
    recorder.fail = true;
    Database::GetInstance(app)
        .GetReference("/totalSeconds")
        .ValueChanged.Add(&recorder, &ValueRecorder::OnChanged);
    driver.Step();
    clients.SetTotalSeconds(6);
    driver.Step();
    // The second value arrives although the handler failed on the first, so a failure does not
    // detach it.
    EXPECT_EQ(recorder.seen.size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Error in a value-changed handler of /totalSeconds: Snapshot "
                             "doesn't exist"));
}

TEST_F(InMemoryBackendTest, TheSameHandlerAttachedTwiceIsCalledTwiceUntilDetachedOnce) {
    clients.SetTotalSeconds(5);
    App app = clients.NewApp();
    DatabaseReference total = Database::GetInstance(app).GetReference("/totalSeconds");
    ValueRecorder recorder;
    total.ValueChanged.Add(&recorder, &ValueRecorder::OnChanged);
    total.ValueChanged.Add(&recorder, &ValueRecorder::OnChanged);
    driver.Step();
    // One value times two registrations makes two calls.
    EXPECT_EQ(recorder.seen.size(), 2u);
    total.ValueChanged.Remove(&recorder, &ValueRecorder::OnChanged);
    clients.SetTotalSeconds(6);
    driver.Step();
    // Remove took away one registration of the two, so the new value adds a single call: 2 + 1 =
    // 3.
    EXPECT_EQ(recorder.seen.size(), 3u);
}

TEST_F(InMemoryBackendTest, TheDependencyCheckReportsTheConfiguredHealth) {
    // The health is set before the check starts, and the check finds this backend through the
    // default instance.
    clients.Store().SetHealth(DependencyStatus::Unhealthy);
    App::SetDefaultInstance(clients.NewApp());
    Completion<DependencyStatus> status;
    DependencyCheck::CheckAndFixDependenciesAsync(
        [status](DependencyStatus found) { status.SetResult(found); });
    EXPECT_EQ(Await(driver, status.GetTask()), DependencyStatus::Unhealthy);
    App::ClearDefaultInstance();
}

}  // namespace
}  // namespace frogjump::platform::testing
