#include "screens/ResultUI.h"

#include <fmt/format.h>

#include "ads/GoogleMobileAdsManager.h"
#include "backend/BalanceOutbox.h"
#include "backend/FirebaseHelper.h"
#include "backend/PlayerData.h"
#include "gameplay/Score.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/hosted/IdempotencyKey.h"
#include "platform/services/Application.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "screens/ReportFailure.h"
#include "uikit/LoadingIndicator.h"
#include "uikit/MessageBox.h"

namespace frogjump::screens {

using namespace platform;
using backend::FirebaseHelper;
using backend::PlayerData;
using gameplay::Score;
using uikit::LoadingIndicator;
using uikit::MessageBox;
using uikit::MessageBoxButton;
using uikit::MessageBoxResult;

namespace {

constexpr const char* TOO_MANY_SECONDS = "时间超出上限，无法续";
// How long a watched video pays for another try of the same contribution.
constexpr double VIDEO_VALID_SECONDS = 10 * 60;

// A contribution that failed, with its key: pressing again for the same player and amount is
// the same action, which the backend then counts at most once, even if the first did arrive.
// The video watched for it (runtime clock) still counts for a while, so a failure after the
// video does not make the player watch another.
struct UnfinishedContribution {
    std::string userId;
    std::int64_t amount = 0;
    std::string key;
    std::optional<double> videoWatchedAt;
};
std::optional<UnfinishedContribution> unfinished;

UnfinishedContribution& Unfinished(const std::string& userId, std::int64_t amount) {
    if (!unfinished || unfinished->userId != userId || unfinished->amount != amount) {
        unfinished = UnfinishedContribution{userId, amount, NewIdempotencyKey(), std::nullopt};
    }
    return *unfinished;
}

double ClockSeconds() {
    return Runtime::Current().GetClock().Now();
}

bool VideoStillValid(const UnfinishedContribution& contribution) {
    if (!contribution.videoWatchedAt) {
        return false;
    }
    double since = ClockSeconds() - *contribution.videoWatchedAt;
    return since >= 0 && since <= VIDEO_VALID_SECONDS;
}

// The balance with the run's seconds; none past 64 bits.
std::optional<std::int64_t> WithRun(std::int64_t balance) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(balance, Score::Instance().Value(), &sum)) {
        return std::nullopt;
    }
    return sum;
}

}  // namespace

void ResultUI::Awake() {
    if (contributeButton) {
        contributeButton->onClick.Add(this, &ResultUI::OnContribute);
    }
    if (rateButton) {
        rateButton->onClick.Add(this, &ResultUI::OnRate);
    }
}

void ResultUI::OnDestroy() {
    if (contributeButton) {
        contributeButton->onClick.Remove(this, &ResultUI::OnContribute);
    }
    if (rateButton) {
        rateButton->onClick.Remove(this, &ResultUI::OnRate);
    }
}

void ResultUI::OnEnable() {
    const PlayerData& player = PlayerData::instance();
    newTime->text = fmt::format("{}s", Score::Instance().Value());
    // The balance before this run: its seconds are banked when the panel closes.
    totalTime->text = fmt::format("{}s", player.balanceSeconds);
    contributionTime->text = fmt::format("{}s", player.contributionSeconds);
}

void ResultUI::OnDisable() {
    PlayerData& player = PlayerData::instance();
    std::optional<std::int64_t> banked = WithRun(player.balanceSeconds);
    if (!banked) {
        Log::Error("The run's seconds would take the balance past 64 bits; they are not banked");
        return;
    }
    player.balanceSeconds = *banked;
    if (!player.initialized()) {
        Log::Warning("Nobody is signed in: the run's seconds are kept on this device only");
        return;
    }
    // Kept on the device until the backend has it, whatever happens to the game meanwhile.
    backend::BalanceOutbox::Post(player.userId, player.balanceSeconds, player.GetApp());
}

void ResultUI::OnContribute() {
    Contribute().Forget();
}

Task<> ResultUI::Contribute() {
    PlayerData& player = PlayerData::instance();
    // The run's seconds go with the balance: they are banked only when the panel closes. A sum
    // that cannot be made is said before the player is asked to watch anything.
    std::optional<std::int64_t> amount = WithRun(player.balanceSeconds);
    if (!amount) {
        co_await MessageBox::Show(TOO_MANY_SECONDS, "", MessageBoxButton::Ok);
        co_return;
    }
    MessageBoxResult answer = co_await MessageBox::Show(
        "续给 Ta 意味着你拥有的时间将会减少，并且需要观看一段广告，继续吗", "",
        MessageBoxButton::OkCancel);
    if (answer != MessageBoxResult::Ok) {
        co_return;
    }
    std::string userId = player.userId;
    if (!VideoStillValid(Unfinished(userId, *amount))) {
        if (!co_await ads::GoogleMobileAdsManager::instance().ShowRewardBasedVideo()) {
            MessageBox::Show("需要看完广告才能续，广告将帮助开发者支付服务器费用及维护", "",
                             MessageBoxButton::Ok)
                .Forget();
            co_return;
        }
        Unfinished(userId, *amount).videoWatchedAt = ClockSeconds();
    }
    LoadingIndicator::Show();
    try {
        // An upload still on its way lands first, or it would restore the balance given away.
        co_await backend::BalanceOutbox::Flush(userId, player.GetApp());
        co_await FirebaseHelper::Contribute(*amount, userId, player.GetApp(),
                                            Unfinished(userId, *amount).key);
    } catch (const std::exception& error) {
        ReportFailure(error);
        throw;
    }
    unfinished.reset();
    backend::BalanceOutbox::Discard(userId);
    player.balanceSeconds = 0;
    Score::Instance().SetValue(0);
    LoadingIndicator::Hide();
    co_await MessageBox::Show(fmt::format("成功续了 {} s", *amount), "Exciting!",
                              MessageBoxButton::Ok);
    SceneManager::LoadScene("Main");
}

void ResultUI::OnRate() {
    std::string link = fmt::format("market://details?id={}", Application::identifier());
    Log::Info(link);
    // A computer has no store app for market:// links; the store's web page is the same page.
    Application::OpenURL(link, fmt::format("https://play.google.com/store/apps/details?id={}",
                                           Application::identifier()));
}

}  // namespace frogjump::screens
