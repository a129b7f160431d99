#include <gtest/gtest.h>

#include "platform/hosted/http/HttpWatch.h"
#include "tests/platform/RuntimeFixture.h"

namespace frogjump::platform::testing {
namespace {

// Keeps every exchange the watch starts, for the test to end as it likes.
class HeldTransport : public HttpTransport {
  public:
    void Start(Transfer transfer) override { started.push_back(std::move(transfer)); }
    void Wake() override {}

    // Ends the latest exchange as a stopped server would, and says how long the watch then
    // waits before it connects again.
    std::chrono::milliseconds RefuseLatest() {
        HttpResponse refused;
        refused.transportError = "Connection refused";
        Transfer latest = std::move(started.back());
        latest.onDone(std::move(refused));
        return std::chrono::duration_cast<std::chrono::milliseconds>(started.back().notBefore -
                                                                     Clock::now());
    }

    std::vector<Transfer> started;
};

class HttpWatchTest : public RuntimeFixture {
  protected:
    HeldTransport transport;
    HttpWatch watch{transport, runtime.GetDispatcher(), "http://127.0.0.1:1/v1/db/totalSeconds",
                    "/totalSeconds", [](const ValueChangedEventArgs&) {}};
};

// However long the server was away, the watch is back within a few seconds of its return.
TEST_F(HttpWatchTest, ReconnectionsWaitAtMostFourSecondsThroughALongOutage) {
    std::chrono::milliseconds longest{0};
    for (int drop = 0; drop < 40; ++drop) {
        longest = std::max(longest, transport.RefuseLatest());
    }
    EXPECT_EQ(transport.started.size(), 41u);
    EXPECT_LE(longest, std::chrono::milliseconds(4000));
    EXPECT_GE(longest, std::chrono::milliseconds(1000)) << "the waits still grow";
}

TEST_F(HttpWatchTest, AnUpdateMakesTheNextReconnectionQuickAgain) {
    for (int drop = 0; drop < 10; ++drop) {
        transport.RefuseLatest();
    }
    transport.started.back().onChunk("event: put\ndata: {\"path\":\"/\",\"data\":5}\n\n");
    EXPECT_LE(transport.RefuseLatest(), std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace frogjump::platform::testing
