/*
 * Drives the result screen through its buttons on an in-memory backend and compares the local
 * profile, the store and the dialog shown. A contribution runs from the press through the
 * confirmation and, when one is loaded and due, a rewarded video to the backend call and a dialog
 * with the outcome. Going back instead banks the run into the player's own balance. Some tests
 * replace the default app with a backend that loses an answer or holds a call, and then sign in
 * again so that the profile uses it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/GoogleMobileAdsManager.h"
#include "backend/BalanceOutbox.h"
#include "gameplay/Game.h"
#include "gameplay/Score.h"
#include "platform/adservice/HouseAdService.h"
#include "platform/hosted/BackendError.h"
#include "platform/hosted/memory/InMemoryBackend.h"
#include "platform/services/Application.h"
#include "screens/ResultUI.h"
#include "tests/fixtures/HeldCallsBackend.h"
#include "tests/screens/ScreensFixture.h"

namespace frogjump::screens::testing {
namespace {

using namespace platform;
using backend::PlayerData;
using gameplay::Score;

constexpr const char* CONFIRMATION =
    "续给 Ta 意味着你拥有的时间将会减少，并且需要观看一段广告，继续吗";

// Carries every contribution out but loses the first answer, as a stalled network would, and
// notes the key each contribution came with.
class ForgetfulBackend : public InMemoryBackend {
  public:
    using InMemoryBackend::InMemoryBackend;

    // Other calls pass straight through. The key is stored before the size is compared, so size()
    // == 1 holds for the first contribution alone and later ones get their answer.
    Task<Value> Call(std::string name, Value data, std::string idempotencyKey) override {
        if (name != "contribute") {
            return InMemoryBackend::Call(std::move(name), std::move(data), idempotencyKey);
        }
        contributionKeys.push_back(idempotencyKey);
        return LoseFirst(InMemoryBackend::Call(name, std::move(data), idempotencyKey),
                         contributionKeys.size() == 1);
    }

    std::vector<std::string> contributionKeys;

  private:
    static Task<Value> LoseFirst(Task<Value> call, bool lose) {
        // Awaiting the real call first means that the store has already counted the contribution
        // when the error is thrown; only the caller believes that it failed.
        Value answer = co_await call;
        if (lose) {
            throw BackendError(protocol::Status::Unavailable, "the answer did not come");
        }
        co_return answer;
    }
};

// The result screen of the real "Game" scene for a player with a balance of 120 and 30
// contributed, after a run of 7 seconds.
class ResultUITest : public ScreensFixture {
  protected:
    void SetUp() override {
        // Fills the local profile only. Nothing is written under the user's path in the store,
        // which is why the tests can take a null there as proof that nothing was sent.
        SignInDirectly("alice", Record(120, 30));
        userPath = "/users/" + PlayerData::instance().userId;
        Load("Game");
        // Set after the scene has loaded and before the panel is switched on, so the screen comes
        // up with this run to show.
        Score::Instance().SetValue(7);
        Find("GameManager")->GetComponent<gameplay::Game>()->resultUI->SetActive(true);
        driver.Step();
        result = Find("ResultPanel")->GetComponent<ResultUI>();
    }

    // Presses contribute and answers the confirmation.
    void Contribute(bool confirm) {
        Press("ContributeButton");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(DialogText(), CONFIRMATION);
        EXPECT_TRUE(Dialog().cancel->GetGameObject().IsActiveSelf());
        confirm ? Dialog().ok->Click() : Dialog().cancel->Click();
        driver.StepFrames(3);
    }

    void ExpectNothingChanged() {
        EXPECT_EQ(PlayerData::instance().balanceSeconds, 120);
        EXPECT_EQ(Score::Instance().Value(), 7);
        EXPECT_EQ(result->totalTime->text, "120s");
        EXPECT_TRUE(store->Get(userPath).IsNull()) << "nothing sent";
        EXPECT_EQ(store->Get("/totalSeconds"), Value(std::int64_t{6'000'000'000}));
    }

    // The rewarded video, loaded and ready.
    RewardBasedVideoAd& LoadedVideo() {
        // The order matters: the service is initialised, then a video is requested, then frames
        // are stepped until it has loaded, 600 at most.
        auto& ads = ads::GoogleMobileAdsManager::instance();
        ads.Initialize();
        ads.RequestRewardBasedVideo();
        auto& video = *HouseAdService::Shared().RewardBasedVideo();
        EXPECT_TRUE(StepUntil([&] { return video.IsLoaded(); }));
        return video;
    }

    // A contribution whose answer is lost after the player watched its video; the failure is
    // reported and the video ready again.
    RewardBasedVideoAd& ContributionFailedAfterItsVideo() {
        // The app is replaced before signing in, because the sign-in takes the default Auth and
        // hands it to the profile. The store stays the same one.
        App::SetDefaultInstance(App(std::make_shared<ForgetfulBackend>(store)));
        SignInDirectly("alice", Record(120, 30));
        RewardBasedVideoAd& video = LoadedVideo();
        Contribute(true);
        EXPECT_FALSE(video.IsLoaded()) << "the video is on screen";
        EXPECT_TRUE(StepUntil([] { return !DialogText().empty(); }));
        EXPECT_THAT(DialogText(), ::testing::Not(::testing::StartsWith("成功")));
        Dialog().ok->Click();
        // With a fresh video ready, a later IsLoaded() tells whether a retry used it: still true
        // means that no video was shown.
        EXPECT_TRUE(StepUntil([&] { return video.IsLoaded(); }));
        return video;
    }

    std::string userPath;
    // Points into the "Game" scene, so tests that move on to "Main" do not read it afterwards.
    ResultUI* result = nullptr;
};

TEST_F(ResultUITest, ShowsTheRunTheBalanceBeforeItAndTheContribution) {
    EXPECT_EQ(result->newTime->text, "7s");
    EXPECT_EQ(result->totalTime->text, "120s");
    EXPECT_EQ(result->contributionTime->text, "30s");
}

TEST_F(ResultUITest, ContributingSendsBalanceAndRunThenReportsAndGoesBackToMain) {
    // No rewarded video has loaded in this process: the contribution goes ahead without one.
    Contribute(true);
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    // The balance of 120 and the run of 7 go together: 120 + 7 = 127.
    EXPECT_EQ(DialogText(), "成功续了 127 s");
    EXPECT_EQ(Dialog().caption->text, "Exciting!");
    EXPECT_FALSE(IndicatorUp());
    EXPECT_EQ(PlayerData::instance().balanceSeconds, 0);
    EXPECT_EQ(PlayerData::instance().contributionSeconds, 30) << "left as it was";
    EXPECT_EQ(Score::Instance().Value(), 0);
    EXPECT_EQ(store->Get("/totalSeconds"), Value(std::int64_t{6'000'000'127}));
    // It is 127 and not 157, because the 30 contributed earlier exist only in the local profile
    // and were never in this store.
    EXPECT_EQ(store->Get(userPath + "/contribution"), Value(127));

    Dialog().ok->Click();
    driver.StepFrames(3);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Main");
    // The condition never holds, so this runs exactly ten frames, with short sleeps whenever the
    // dispatcher is idle. That gives work on other threads time to land; the false it returns is
    // of no interest.
    StepUntil([] { return false; }, 10);
    EXPECT_EQ(PlayerData::instance().balanceSeconds, 0) << "leaving banks a run of 0";
    EXPECT_EQ(store->Get(userPath + "/balance"), Value(0));
}

TEST_F(ResultUITest, GoingBackBanksTheRunOnce) {
    Press("BackButton");
    driver.StepFrames(3);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Main");
    StepUntil([] { return false; }, 10);
    // 120 + 7 = 127; banking the run a second time would make it 134.
    EXPECT_EQ(PlayerData::instance().balanceSeconds, 127);
    EXPECT_EQ(store->Get(userPath + "/balance"), Value(127));
    EXPECT_EQ(store->Get("/totalSeconds"), Value(std::int64_t{6'000'000'000}));
}

TEST_F(ResultUITest, AnAcknowledgedUploadLeavesNothingPendingOnTheDevice) {
    Press("BackButton");
    StepUntil([] { return false; }, 10);
    EXPECT_EQ(store->Get(userPath + "/balance"), Value(127));
    EXPECT_FALSE(backend::BalanceOutbox::Pending(PlayerData::instance().userId));
}

// A balance at the end of 64 bits cannot take a run more: nothing wraps, nothing is sent.
TEST_F(ResultUITest, SecondsPast64BitsAreRefusedInChineseAndNothingChanges) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    PlayerData::instance().balanceSeconds = max;
    Press("ContributeButton");
    // The refusal comes up in place of the confirmation, since max + 7 does not fit; the text is
    // compared as soon as a dialog appears.
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_EQ(DialogText(), "时间超出上限，无法续");
    Dialog().ok->Click();
    Press("BackButton");
    StepUntil([] { return false; }, 10);
    // Going back tries to bank the 7 seconds as well, and must leave the balance at its maximum.
    EXPECT_EQ(PlayerData::instance().balanceSeconds, max);
    EXPECT_TRUE(store->Get(userPath).IsNull()) << "nothing sent";
    EXPECT_EQ(store->Get("/totalSeconds"), Value(std::int64_t{6'000'000'000}));
}

// The player presses again after a contribution whose answer was lost: the same action, with
// the same key, which the backend then counts once.
TEST_F(ResultUITest, PressingAgainAfterALostAnswerSendsTheSameKey) {
    auto forgetful = std::make_shared<ForgetfulBackend>(store);
    App::SetDefaultInstance(App(forgetful));
    SignInDirectly("alice", Record(120, 30));
    Contribute(true);
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_THAT(DialogText(), ::testing::Not(::testing::StartsWith("成功")));
    EXPECT_EQ(PlayerData::instance().balanceSeconds, 120) << "kept until a success";
    // The report has to be gone before the next press, because Contribute expects the visible
    // dialog to be the confirmation.
    Dialog().ok->Click();
    driver.StepFrames(3);

    Contribute(true);
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_EQ(DialogText(), "成功续了 127 s");
    ASSERT_EQ(forgetful->contributionKeys.size(), 2u);
    // Without this check two empty keys would also pass as equal.
    EXPECT_FALSE(forgetful->contributionKeys[0].empty());
    EXPECT_EQ(forgetful->contributionKeys[0], forgetful->contributionKeys[1]);
}

// The balance of an earlier run is still on its way when the player contributes: it must land
// first, or it would give back the balance that the contribution carried away.
TEST_F(ResultUITest, AnUploadOnItsWayLandsBeforeTheContribution) {
    auto slow = std::make_shared<frogjump::testing::HeldCallsBackend>(store, "updateBalance");
    App::SetDefaultInstance(App(slow));
    SignInDirectly("alice", Record(120, 30));
    PlayerData& player = PlayerData::instance();
    // Taken again from the profile just filled, so the path follows whatever id the second sign-in
    // gave.
    userPath = "/users/" + player.userId;
    backend::BalanceOutbox::Post(player.userId, 120, player.GetApp());
    ASSERT_EQ(slow->Held(), 1u);

    Contribute(true);
    // Ten frames with the upload still held give the contribution every chance to overtake it,
    // before the upload is let through.
    StepUntil([] { return false; }, 10);
    slow->ReleaseOldest();
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_EQ(DialogText(), "成功续了 127 s");
    StepUntil([] { return false; }, 10);
    // In the wrong order the contribution would set the balance to 0 and the late upload would put
    // 120 back.
    EXPECT_EQ(store->Get(userPath + "/balance"), Value(0)) << "given away, not given back";
    EXPECT_EQ(store->Get(userPath + "/contribution"), Value(127));
    EXPECT_FALSE(backend::BalanceOutbox::Pending(player.userId));
}

TEST_F(ResultUITest, CancellingTheConfirmationChangesNothing) {
    Contribute(false);
    EXPECT_EQ(VisibleDialog(), nullptr);
    ExpectNothingChanged();
}

TEST_F(ResultUITest, AFailedContributionIsReportedAndKeepsBalanceAndRun) {
    // The backend refuses to add to a counter that is not a number.
    store->Set("/totalSeconds", "many");
    Contribute(true);
    // The dialog is left up here; the fixture's TearDown answers it.
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_THAT(DialogText(), ::testing::Not(::testing::StartsWith("成功")));
    EXPECT_FALSE(IndicatorUp());
    EXPECT_EQ(PlayerData::instance().balanceSeconds, 120);
    EXPECT_EQ(Score::Instance().Value(), 7);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Game");
}

TEST_F(ResultUITest, AVideoClosedBeforeItsRewardChangesNothing) {
    auto& ads = ads::GoogleMobileAdsManager::instance();
    ads.Initialize();
    ads.RequestRewardBasedVideo();
    auto& video = *HouseAdService::Shared().RewardBasedVideo();
    ASSERT_TRUE(StepUntil([&] { return video.IsLoaded(); }));

    // The steps of Contribute are spelled out to advance one frame instead of three, so the close
    // arrives early in the video. The handler is called directly, with no reward before it.
    Press("ContributeButton");
    Dialog().ok->Click();
    driver.Step();
    // The viewer closes the video long before its reward would come.
    ads.HandleRewardBasedVideoClosed(nullptr, EventArgs{});
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_EQ(DialogText(), "需要看完广告才能续，广告将帮助开发者支付服务器费用及维护");
    ExpectNothingChanged();
}

TEST_F(ResultUITest, ARetryWithinTenMinutesOfTheVideoNeedsNoOtherVideo) {
    RewardBasedVideoAd& video = ContributionFailedAfterItsVideo();
    // Nine minutes pass in steps of half a second. The helper has already used some frames since
    // the video, so the wait stays clear of the ten-minute limit.
    driver.StepSeconds(9 * 60, 0.5f);
    Contribute(true);
    EXPECT_TRUE(video.IsLoaded()) << "no video shown";
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_EQ(DialogText(), "成功续了 127 s");
}

TEST_F(ResultUITest, ARetryLaterThanTenMinutesAfterTheVideoShowsAnother) {
    RewardBasedVideoAd& video = ContributionFailedAfterItsVideo();
    // 605 seconds is past the limit of 600 whatever the helper used before, so the ready video is
    // spent again.
    driver.StepSeconds(10 * 60 + 5, 0.5f);
    Contribute(true);
    EXPECT_FALSE(video.IsLoaded()) << "the video is on screen";
    ASSERT_TRUE(StepUntil([] { return !DialogText().empty(); }));
    EXPECT_EQ(DialogText(), "成功续了 127 s");
}

TEST_F(ResultUITest, RatingOpensTheStoreAppOrElseTheStoresWebPage) {
    std::vector<std::pair<std::string, std::string>> opened;
    Application::SetUrlOpener([&](const std::string& url, const std::string& fallbackUrl) {
        opened.emplace_back(url, fallbackUrl);
    });
    Press("RateButton");
    // The opener above refers to the local vector, so it is replaced before the test can return,
    // even through the ASSERT below.
    Application::SetUrlOpener([](const std::string&, const std::string&) {});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "market://details?id=com.frogjump.game");
    EXPECT_EQ(opened[0].second, "https://play.google.com/store/apps/details?id=com.frogjump.game");
}

}  // namespace
}  // namespace frogjump::screens::testing
