#include "screens/Initialization.h"

#include <fmt/format.h>

#include "ads/GoogleMobileAdsManager.h"
#include "platform/engine/SceneManager.h"
#include "platform/hosted/DependencyCheck.h"
#include "platform/services/Log.h"
#include "screens/FailureText.h"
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
    DependencyStatus status = co_await CheckAndroidGooglePlayServices();
    if (status == DependencyStatus::Available) {
        SceneManager::LoadScene("Main");
    } else {
        // The app stays here: there is nothing the player can retry. A certificate that is
        // not trusted is told apart: an update of the services would not help.
        uikit::MessageBox::Show(status == DependencyStatus::Untrusted ? UNTRUSTED_SERVER_TEXT
                                                                      : "需要升级 Google Play 服务",
                                "", uikit::MessageBoxButton::Ok)
            .Forget();
    }
}

Task<DependencyStatus> Initialization::CheckAndroidGooglePlayServices() {
    Completion<DependencyStatus> found;
    try {
        DependencyCheck::CheckAndFixDependenciesAsync([found](DependencyStatus status) {
            if (status != DependencyStatus::Available) {
                LogUnresolved(DependencyStatusName(status));
            }
            found.SetResult(status);
        });
    } catch (const std::exception& error) {
        LogUnresolved(error.what());
        found.SetResult(DependencyStatus::Unreachable);
    }
    return found.GetTask();
}

}  // namespace frogjump::screens
