#include "screens/Initialization.h"

#include <fmt/format.h>

#include "ads/GoogleMobileAdsManager.h"
#include "platform/engine/SceneManager.h"
#include "platform/hosted/DependencyCheck.h"
#include "platform/services/Log.h"
#include "uikit/MessageBox.h"

namespace frogjump::screens {

using namespace platform;

namespace {

void LogUnresolved(std::string_view what) {
    Log::Error(fmt::format("Could not resolve all Firebase dependencies: {}", what));
}

}  // namespace

void Initialization::Start() {
    StartUp().Forget();
}

Task<> Initialization::StartUp() {
    // The ads load in the background while start-up goes on.
    auto& ads = ads::GoogleMobileAdsManager::instance();
    ads.Initialize();
    ads.RequestBanner();
    ads.RequestInterstitial();
    ads.RequestRewardBasedVideo();
    if (co_await CheckAndroidGooglePlayServices()) {
        SceneManager::LoadScene("Main");
    } else {
        // The app stays here: there is nothing the player can retry.
        uikit::MessageBox::Show("需要升级 Google Play 服务", "", uikit::MessageBoxButton::Ok)
            .Forget();
    }
}

Task<bool> Initialization::CheckAndroidGooglePlayServices() {
    Completion<bool> available;
    try {
        DependencyCheck::CheckAndFixDependenciesAsync([available](DependencyStatus status) {
            if (status != DependencyStatus::Available) {
                LogUnresolved(DependencyStatusName(status));
            }
            available.SetResult(status == DependencyStatus::Available);
        });
    } catch (const std::exception& error) {
        // A check that cannot even start counts as services that are not there.
        LogUnresolved(error.what());
        available.SetResult(false);
    }
    return available.GetTask();
}

}  // namespace frogjump::screens
