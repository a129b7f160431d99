#include <gtest/gtest.h>

#include "platform/async/Delay.h"
#include "platform/hosted/http/Retrying.h"
#include "tests/platform/RuntimeFixture.h"

namespace frogjump::platform::testing {
namespace {

using std::chrono::milliseconds;

// An exchange with a server that never answers: it fails when its time limit is up.
Task<int> Unanswered(milliseconds timeout) {
    co_await Delay(static_cast<int>(timeout.count()));
    throw BackendError(protocol::Status::Unavailable, "no answer in time",
                       BackendError::Reach::TimedOut);
}

// An exchange with a server that is not there: it fails at once.
Task<int> Refused(milliseconds) {
    co_await Delay(0);
    throw BackendError(protocol::Status::Unavailable, "connection refused",
                       BackendError::Reach::Unreachable);
}

struct WaitCase {
    const char* server;
    Task<int> (*exchange)(milliseconds);
    BackendError::Reach reported;
};

class RetryingTest : public RuntimeFixture {};

// A player waits on these: whether the server is silent or gone, the failure comes within the
// budget, though one request alone may take longer.
TEST_F(RetryingTest, AWaitWithoutAnAnswerEndsWithinTheBudget) {
    const WaitCase cases[] = {
        {"silent", Unanswered, BackendError::Reach::TimedOut},
        {"gone", Refused, BackendError::Reach::Unreachable},
    };
    for (const WaitCase& row : cases) {
        std::vector<milliseconds> limits;
        double start = runtime.GetClock().Now();
        Task<int> wait = Retrying<int>(
            [&](milliseconds limit) {
                limits.push_back(limit);
                return row.exchange(limit);
            },
            milliseconds(5000), milliseconds(10000));
        for (int frame = 0; frame < 2000 && !wait.IsCompleted(); ++frame) {
            driver.Step();
        }
        ASSERT_TRUE(wait.IsCompleted()) << row.server;
        EXPECT_LE(runtime.GetClock().Now() - start, 5.0 + HeadlessDriver::DEFAULT_FRAME_SECONDS)
            << row.server;
        try {
            wait.Result();
            ADD_FAILURE() << row.server << ": it succeeded";
        } catch (const BackendError& error) {
            EXPECT_EQ(error.GetReach(), row.reported) << row.server;
        }
        ASSERT_FALSE(limits.empty());
        EXPECT_EQ(limits.front(), milliseconds(5000)) << row.server;
        EXPECT_GE(limits.size(), row.exchange == Refused ? 3u : 1u) << row.server;
    }
}

}  // namespace
}  // namespace frogjump::platform::testing
