/*
 * Drives GoogleMobileAdsManager against a house-ad service and checks its log lines, the ads it
 * holds and the results of its reward shows. Most tests use a fixture whose worker moves only when
 * told to: Advance or RunAll makes ad events happen, and stepping the driver then lets a waiting
 * show complete. Derived fixtures change just the service settings, for a viewer who closes early
 * or loads that fail. The last two tests use RunningManager instead, with the worker on a thread
 * of its own or on the runtime clock, to check on which thread events and continuations run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ads/GoogleMobileAdsManager.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/services/Log.h"

namespace frogjump::ads::testing {
namespace {

using namespace platform;
using ::testing::Contains;
using ::testing::Not;
using Ms = AdWorker::Milliseconds;

// Settings hands both delays to the service, so advancing by LOAD_MS finishes a load begun just
// before, and advancing by VIEW_MS plays a shown ad to its close.
constexpr int LOAD_MS = 100;
constexpr int VIEW_MS = 1000;

HouseAdSettings Settings(HeadlessViewer viewer = HeadlessViewer::WatchToReward,
                         std::string failure = "") {
    HouseAdSettings settings;
    settings.loadDelayMilliseconds = LOAD_MS;
    settings.viewMilliseconds = VIEW_MS;
    settings.viewer = viewer;
    settings.loadFailure = std::move(failure);
    return settings;
}

// The manager against a house-ad service whose worker the test runs by hand.
class AdsManagerTest : public ::testing::Test {
  protected:
    // The default argument lets TEST_F construct this fixture without arguments, while derived
    // fixtures pass settings of their own.
    explicit AdsManagerTest(HouseAdSettings settings = Settings())
        : service(std::move(settings), AdWorker::Mode::Manual), manager(service, AdUnitIds{}) {
        manager.Initialize();
    }

    // Moves the worker alone. A show waiting for its video also needs a driver step before its
    // result can be read.
    void Advance(int milliseconds) { service.Worker().Advance(Ms(milliseconds)); }
    // Runs the worker and then the main thread's continuations.
    bool Finish(const Task<bool>& show) {
        // The order matters: the worker's events settle the show, and only the following step runs
        // what waits on the main thread. RunAll also carries out work queued on the way, such as
        // the load that follows a close.
        service.Worker().RunAll();
        driver.Step();
        // Not an ASSERT, because gtest's fatal assertions work only in functions returning void.
        EXPECT_TRUE(show.IsCompleted());
        return show.Result();
    }
    std::vector<std::string> Lines() const { return log.Texts(LogLevel::Information); }

    // Members are built in this order and destroyed in reverse: the log captures from before the
    // service exists, and the manager goes before the service it was built on.
    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
    HouseAdService service;
    GoogleMobileAdsManager manager;
};

TEST_F(AdsManagerTest, AVideoWatchedToItsRewardYieldsTrueAndTheNextOneLoads) {
    manager.RequestRewardBasedVideo();
    Advance(LOAD_MS);
    ASSERT_TRUE(service.RewardBasedVideo()->IsLoaded());

    Task<bool> show = manager.ShowRewardBasedVideo();
    EXPECT_FALSE(show.IsCompleted());
    EXPECT_TRUE(Finish(show));

    EXPECT_THAT(Lines(), Contains("HandleRewardBasedVideoOpened event received"));
    EXPECT_THAT(Lines(), Contains("HandleRewardBasedVideoStarted event received"));
    EXPECT_THAT(Lines(), Contains("HandleRewardBasedVideoRewarded event received for 1 seconds"));
    EXPECT_THAT(Lines(), Contains("HandleRewardBasedVideoClosed event received"));
    // Lines returns a new vector at each call, so one copy is kept for begin and end to belong to
    // the same range.
    std::vector<std::string> lines = Lines();
    // One load was requested by the test and finished before the show; the other began at the
    // close and finished inside Finish.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "HandleRewardBasedVideoLoaded event received"),
              2);
    EXPECT_TRUE(service.RewardBasedVideo()->IsLoaded());
}

// With no video to show, the task is complete on return, without the worker or the driver moving,
// and the caller gets the same true as for a watched video.
TEST_F(AdsManagerTest, NothingLoadedYieldsTrueAtOnce) {
    Task<bool> show = manager.ShowRewardBasedVideo();
    ASSERT_TRUE(show.IsCompleted());
    EXPECT_TRUE(show.Result());
    EXPECT_THAT(Lines(), Contains("Reward based video ad is not ready yet"));
}

TEST_F(AdsManagerTest, WhileTheNextVideoLoadsAfterACloseTheShowYieldsTrueWithoutAVideo) {
    manager.RequestRewardBasedVideo();
    Advance(LOAD_MS);
    Task<bool> first = manager.ShowRewardBasedVideo();
    // On the worker's clock the first load ends at 100 ms and the view at 1100 ms. The next load
    // would need until 1200 ms, so the second show finds nothing ready.
    Advance(VIEW_MS);  // watched and closed; the next video is loading
    driver.Step();
    ASSERT_TRUE(first.Result());
    // Drops the first show's lines; its opened event would otherwise fail the last check.
    log.Clear();

    Task<bool> second = manager.ShowRewardBasedVideo();
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_TRUE(second.Result());
    EXPECT_THAT(Lines(), Contains("Reward based video ad is not ready yet"));
    EXPECT_THAT(Lines(), Not(Contains("HandleRewardBasedVideoOpened event received")));
}

TEST_F(AdsManagerTest, ARewardAfterTheCloseChangesNothing) {
    manager.RequestRewardBasedVideo();
    Advance(LOAD_MS);
    Task<bool> show = manager.ShowRewardBasedVideo();
    Reward reward;
    reward.type = "seconds";
    reward.amount = 2.5;
    // The handlers are called directly to force an order the viewer does not produce. Both run
    // before the driver steps, so the false result shows that the close settled the show, not the
    // state at the time it resumed.
    manager.HandleRewardBasedVideoClosed(nullptr, EventArgs{});
    manager.HandleRewardBasedVideoRewarded(nullptr, reward);
    driver.Step();
    ASSERT_TRUE(show.IsCompleted());
    EXPECT_FALSE(show.Result());
    EXPECT_THAT(Lines(), Contains("HandleRewardBasedVideoRewarded event received for 2.5 seconds"));
    service.Worker().RunAll();  // the video shown meanwhile closes and finds nothing pending
}

class AdsManagerCloseEarlyTest : public AdsManagerTest {
  protected:
    AdsManagerCloseEarlyTest() : AdsManagerTest(Settings(HeadlessViewer::CloseEarly)) {}
};

TEST_F(AdsManagerCloseEarlyTest, AVideoClosedBeforeItsRewardYieldsFalseAndTheNextOneLoads) {
    manager.RequestRewardBasedVideo();
    Advance(LOAD_MS);
    Task<bool> show = manager.ShowRewardBasedVideo();
    EXPECT_FALSE(Finish(show));
    // Matches on part of the line, so a reward of any amount would be caught.
    EXPECT_THAT(Lines(), Not(Contains(::testing::HasSubstr("Rewarded event received"))));
    EXPECT_TRUE(service.RewardBasedVideo()->IsLoaded());
}

TEST_F(AdsManagerTest, ClosingAnInterstitialDestroysItAndLoadsAFreshOne) {
    manager.ShowInterstitial();  // none requested yet
    EXPECT_THAT(Lines(), Contains("Interstitial is not ready yet"));
    manager.RequestInterstitial();
    Advance(LOAD_MS);
    auto first = manager.Interstitial();
    ASSERT_TRUE(first->IsLoaded());
    EXPECT_THAT(Lines(), Contains("HandleInterstitialLoaded event received"));

    manager.ShowInterstitial();
    Advance(VIEW_MS);
    EXPECT_THAT(Lines(), Contains("HandleInterstitialOpened event received"));
    EXPECT_THAT(Lines(), Contains("HandleInterstitialClosed event received"));
    auto second = manager.Interstitial();
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->IsDestroyed());
    // The close came at the very end of the advance, so the replacement has had none of its 100 ms
    // of loading yet.
    EXPECT_FALSE(second->IsLoaded());

    log.Clear();
    manager.ShowInterstitial();  // the fresh one is still loading
    EXPECT_THAT(Lines(), Contains("Interstitial is not ready yet"));
    Advance(LOAD_MS);
    EXPECT_TRUE(second->IsLoaded());
}

// What keeps the music low: the service knows a full-screen ad is up from its show to its close.
TEST_F(AdsManagerTest, AFullScreenAdIsOnScreenFromItsShowToItsClose) {
    // Both loads run side by side, so a single advance by LOAD_MS readies the two ads.
    manager.RequestInterstitial();
    manager.RequestRewardBasedVideo();
    Advance(LOAD_MS);
    EXPECT_FALSE(service.IsShowingFullScreen());

    manager.ShowInterstitial();
    EXPECT_TRUE(service.IsShowingFullScreen());
    // Tests the edge: after 999 ms the ad is still up, and the last millisecond closes it.
    Advance(VIEW_MS - 1);
    EXPECT_TRUE(service.IsShowingFullScreen());
    Advance(1);
    EXPECT_FALSE(service.IsShowingFullScreen());

    Task<bool> show = manager.ShowRewardBasedVideo();
    EXPECT_TRUE(service.IsShowingFullScreen());
    EXPECT_TRUE(Finish(show));
    EXPECT_FALSE(service.IsShowingFullScreen());
}

// A destroyed ad announces no close, so it leaves the screen when it is destroyed, once.
TEST_F(AdsManagerTest, AnInterstitialDestroyedOnScreenLeavesItOnce) {
    manager.RequestInterstitial();
    Advance(LOAD_MS);
    manager.ShowInterstitial();
    ASSERT_TRUE(service.IsShowingFullScreen());

    // A new request destroys the interstitial still on screen. Advancing by VIEW_MS afterwards
    // passes the moment at which the old one would have closed, which must change nothing.
    manager.RequestInterstitial();
    EXPECT_FALSE(service.IsShowingFullScreen());
    Advance(VIEW_MS);
    EXPECT_FALSE(service.IsShowingFullScreen());

    Advance(LOAD_MS);
    // Had the destroyed ad left the screen twice, a running count would stand at -1 and this show
    // would only bring it back to 0.
    manager.ShowInterstitial();
    EXPECT_TRUE(service.IsShowingFullScreen()) << "the destroyed one was not counted twice";
    Advance(VIEW_MS);
    EXPECT_FALSE(service.IsShowingFullScreen());
}

TEST_F(AdsManagerTest, TheBannerIsMadeOnceAtTheBottomWithTheStandardSize) {
    manager.RequestBanner();
    auto banner = manager.Banner();
    ASSERT_NE(banner, nullptr);
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // inside the braces.
    EXPECT_EQ(banner->Size(), (AdSize{320, 50}));
    EXPECT_EQ(banner->Position(), AdPosition::Bottom);
    EXPECT_EQ(banner->AdUnitId(), AdUnitIds{}.banner);
    Advance(LOAD_MS);
    EXPECT_TRUE(banner->IsShown());
    EXPECT_THAT(Lines(), Contains("HandleAdLoaded event received"));

    // Ads coming and going leave the banner alone.
    manager.RequestInterstitial();
    manager.RequestRewardBasedVideo();
    Advance(LOAD_MS);
    // The interstitial and the video are up together here; Finish runs the worker until both have
    // played out.
    manager.ShowInterstitial();
    Task<bool> show = manager.ShowRewardBasedVideo();
    EXPECT_TRUE(Finish(show));
    EXPECT_EQ(manager.Banner(), banner);
    EXPECT_TRUE(banner->IsShown());
}

// Stands for the desktop overlay: keeps what it was asked to show and lets the test play the
// player.
struct RecordingAdScreen : AdScreen {
    std::vector<FullScreenKind> shown;
    std::vector<std::string> banners;
    // Both callbacks belong to the latest full-screen ad, as each show overwrites them. They are
    // empty until the first one, and calling an empty std::function throws.
    std::function<void()> watched;
    std::function<void()> closed;

    void ShowFullScreen(FullScreenKind kind, const std::string&, std::function<void()> w,
                        std::function<void()> c) override {
        shown.push_back(kind);
        watched = std::move(w);
        closed = std::move(c);
    }
    void ShowBanner(const std::string& creative) override { banners.push_back(creative); }
};

TEST_F(AdsManagerTest, OnAScreenThePlayerDecidesWhetherTheVideoEarnsItsReward) {
    auto screen = std::make_shared<RecordingAdScreen>();
    // Set before the requests, so that the banner reaches the screen once it has loaded.
    service.SetScreen(screen);
    manager.RequestBanner();
    manager.RequestRewardBasedVideo();
    Advance(LOAD_MS);
    EXPECT_EQ(screen->banners.size(), 1u) << "the loaded banner goes on screen";

    // The second turn relies on the video loaded after the first close. Without it the show would
    // complete at once with true and never reach the screen.
    for (bool watchToTheEnd : {true, false}) {
        SCOPED_TRACE(watchToTheEnd ? "watched" : "closed early");
        Task<bool> show = manager.ShowRewardBasedVideo();
        ASSERT_EQ(screen->shown.back(), AdScreen::FullScreenKind::RewardedVideo);
        // Ten times the view time passes without ending the video, so viewMilliseconds does not
        // apply once a screen is set.
        Advance(VIEW_MS * 10);
        EXPECT_FALSE(show.IsCompleted()) << "nothing ends the video but the player";
        // The reward has to come before the close, since a close without one settles the show as
        // false.
        if (watchToTheEnd) {
            screen->watched();
        }
        screen->closed();
        EXPECT_EQ(Finish(show), watchToTheEnd);
        Advance(LOAD_MS);
    }
}

class AdsManagerFailingTest : public AdsManagerTest {
  protected:
    AdsManagerFailingTest() : AdsManagerTest(Settings(HeadlessViewer::WatchToReward, "offline")) {}
};

TEST_F(AdsManagerFailingTest, FailedLoadsAreLoggedAndNeverRetried) {
    manager.RequestBanner();
    manager.RequestInterstitial();
    manager.RequestRewardBasedVideo();
    // RunAll returns how much work it ran: one failed load for each of the three requests. The 0
    // further down means that no failure queued another load.
    EXPECT_EQ(service.Worker().RunAll(), 3);

    EXPECT_THAT(Lines(), Contains("HandleFailedToReceiveAd event received with message: offline"));
    EXPECT_THAT(Lines(), Contains("HandleInterstitialFailedToLoad event received with message: "
                                  "offline"));
    EXPECT_THAT(Lines(), Contains("HandleRewardBasedVideoFailedToLoad event received with "
                                  "message: offline"));
    EXPECT_EQ(service.Worker().RunAll(), 0);  // nothing asked again
    manager.ShowInterstitial();
    Task<bool> show = manager.ShowRewardBasedVideo();
    ASSERT_TRUE(show.IsCompleted());
    EXPECT_TRUE(show.Result());
    // Showing without a loaded ad asks for no new load either.
    EXPECT_EQ(service.Worker().RunAll(), 0);
}

// The manager on a service of its own whose worker runs by itself; notes the thread on which
// the reward comes.
struct RunningManager {
    RunningManager(HouseAdSettings settings, AdWorker::Mode mode)
        : service(std::move(settings), mode), manager(service, AdUnitIds{}) {
        manager.Initialize();
        // A second listener beside the manager's own, there only to record the thread.
        service.RewardBasedVideo()->OnAdRewarded.Add(this, &RunningManager::OnRewarded);
    }
    // Runs on whichever thread raises the event; the tests read the result only after the show has
    // completed.
    void OnRewarded(HouseAd*, const Reward&) { rewardThread = std::this_thread::get_id(); }

    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
    HouseAdService service;
    GoogleMobileAdsManager manager;
    std::thread::id rewardThread;
};

TEST(AdsManagerThreadTest, EventsComeFromTheWorkerThreadAndTheShowResumesOnTheMainThread) {
    HouseAdSettings settings = Settings();
    settings.loadDelayMilliseconds = 0;
    settings.viewMilliseconds = 0;
    RunningManager ads(settings, AdWorker::Mode::Thread);
    ads.manager.RequestRewardBasedVideo();

    // One deadline covers both waiting loops, so a load or a show that never finishes fails an
    // assertion within about 10 seconds instead of hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ads.service.RewardBasedVideo()->IsLoaded() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(ads.service.RewardBasedVideo()->IsLoaded());
    std::thread::id resumedOn;
    // The coroutine reaches its captures through this lambda object, so `watch` must outlive the
    // task. Calling a temporary lambda would leave them dangling after the first suspension.
    auto watch = [&]() -> Task<bool> {
        bool rewarded = co_await ads.manager.ShowRewardBasedVideo();
        resumedOn = std::this_thread::get_id();
        co_return rewarded;
    };
    Task<bool> show = watch();
    // The stepping is what resumes the coroutine, on this thread; merely waiting would leave the
    // show unfinished until the deadline.
    while (!show.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
        ads.driver.Step();
    }
    ASSERT_TRUE(show.IsCompleted());
    EXPECT_TRUE(show.Result());
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_NE(ads.rewardThread, std::this_thread::get_id());
    // Stops the service while all members are alive; rewardThread and the manager, which its
    // events reach, are destroyed before the service is.
    ads.service.Shutdown();
}

// On the runtime clock an ad loads and plays out in game time, in the frame loop, however little
// real time the stepped frames take.
TEST(AdsManagerRuntimeClockTest, LoadsAndShowsFollowTheGameClockOnTheMainThread) {
    RunningManager ads(Settings(), AdWorker::Mode::RuntimeClock);
    RewardBasedVideoAd& video = *ads.service.RewardBasedVideo();

    ads.manager.RequestRewardBasedVideo();
    // Five frames of 19 ms make 95 ms, just short of the 100 ms load; the next step of 10 ms
    // brings it to 105 ms.
    ads.driver.StepFrames(5, 0.019f);
    EXPECT_FALSE(video.IsLoaded()) << "95 ms of game time";
    ads.driver.Step(0.01f);
    ASSERT_TRUE(video.IsLoaded());

    Task<bool> show = ads.manager.ShowRewardBasedVideo();
    // 0.9 s falls short of the 1000 ms view, and the further 0.2 s takes it to 1.1 s.
    ads.driver.StepSeconds(0.9f);
    EXPECT_FALSE(show.IsCompleted());
    ads.driver.StepSeconds(0.2f);
    ASSERT_TRUE(show.IsCompleted());
    EXPECT_TRUE(show.Result());
    EXPECT_EQ(ads.rewardThread, std::this_thread::get_id());

    ads.service.Shutdown();
    ads.manager.RequestInterstitial();
    // A full second is ten times the load delay, so a service still running would have loaded the
    // interstitial by now.
    ads.driver.StepSeconds(1);
    EXPECT_FALSE(ads.manager.Interstitial()->IsLoaded()) << "nothing runs once the service is down";
}

}  // namespace
}  // namespace frogjump::ads::testing
