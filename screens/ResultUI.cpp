#include "screens/ResultUI.h"

#include <fmt/format.h>

#include "ads/GoogleMobileAdsManager.h"
#include "backend/FirebaseHelper.h"
#include "backend/PlayerData.h"
#include "gameplay/Score.h"
#include "platform/engine/SceneManager.h"
#include "platform/services/Application.h"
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
    player.balanceSeconds += Score::Instance().Value();
    if (!player.initialized()) {
        Log::Warning("Nobody is signed in: the run's seconds are kept on this device only");
        return;
    }
    FirebaseHelper::UpdateBalance(player.balanceSeconds, player.userId, player.GetApp()).Forget();
}

void ResultUI::OnContribute() {
    Contribute().Forget();
}

Task<> ResultUI::Contribute() {
    MessageBoxResult answer = co_await MessageBox::Show(
        "续给 Ta 意味着你拥有的时间将会减少，并且需要观看一段广告，继续吗", "",
        MessageBoxButton::OkCancel);
    if (answer != MessageBoxResult::Ok) {
        co_return;
    }
    if (!co_await ads::GoogleMobileAdsManager::instance().ShowRewardBasedVideo()) {
        MessageBox::Show("需要看完广告才能续，广告将帮助开发者支付服务器费用及维护", "",
                         MessageBoxButton::Ok)
            .Forget();
        co_return;
    }
    LoadingIndicator::Show();
    PlayerData& player = PlayerData::instance();
    // The run's seconds go with the balance: they are banked only when the panel closes.
    std::int64_t amount = player.balanceSeconds + Score::Instance().Value();
    try {
        co_await FirebaseHelper::Contribute(amount, player.userId, player.GetApp());
    } catch (const std::exception& error) {
        ReportFailure(error);
        throw;
    }
    player.balanceSeconds = 0;
    Score::Instance().SetValue(0);
    LoadingIndicator::Hide();
    co_await MessageBox::Show(fmt::format("成功续了 {} s", amount), "Exciting!",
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
