/*
 * Holds what the ads share: settings, application id, screen, fill generator and the worker that
 * runs their delayed jobs. A load started by an ad comes back through DrawFill, which answers with
 * a creative or a failure message. One mutex guards the values that change after construction,
 * while the settings are constant and read without it.
 */
#include "platform/adservice/HouseAdService.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/services/Log.h"

namespace frogjump::platform {

// The seed is read from _settings because the parameter has already been moved from; this relies
// on _settings being declared before _fillDraws.
HouseAdService::HouseAdService(HouseAdSettings settings, AdWorker::Mode mode)
    : _settings(std::move(settings)),
      _fillDraws(_settings.fillSeed),
      _rewardedVideo(std::make_shared<RewardBasedVideoAd>(*this)),
      _worker(mode) {
    if (_settings.creatives.empty()) {
        throw std::invalid_argument("the house-ad service needs at least one creative to serve");
    }
}

HouseAdService::~HouseAdService() {
    Shutdown();
}

// The instance is built on the first call and copies the settings then, so later changes to
// AdSettings::Shared() do not reach it.
HouseAdService& HouseAdService::Shared() {
#ifdef __EMSCRIPTEN__
    // A browser page has one thread: its front end advances the worker every frame.
    static HouseAdService shared(AdSettings::Shared().house, AdWorker::Mode::Manual);
#else
    static HouseAdService shared(AdSettings::Shared().house, AdWorker::Mode::Thread);
#endif
    return shared;
}

void HouseAdService::SetiOSAppPauseOnBackground(bool pause) {
    std::lock_guard lock(_mutex);
    _pauseOnBackground = pause;
}

bool HouseAdService::PausesOnBackground() const {
    std::lock_guard lock(_mutex);
    return _pauseOnBackground;
}

// An empty id is refused before anything changes, so an earlier id stays in force; a later valid
// call replaces it.
void HouseAdService::Initialize(const std::string& appId) {
    if (appId.empty()) {
        throw std::invalid_argument("the ad service needs an application id");
    }
    std::lock_guard lock(_mutex);
    _appId = appId;
    Log::Info(fmt::format("House ads initialised for {}", appId));
}

bool HouseAdService::IsInitialized() const {
    std::lock_guard lock(_mutex);
    return !_appId.empty();
}

std::shared_ptr<BannerView> HouseAdService::CreateBanner(std::string adUnitId, AdSize size,
                                                         AdPosition position) {
    return std::make_shared<BannerView>(*this, std::move(adUnitId), size, position);
}

std::shared_ptr<InterstitialAd> HouseAdService::CreateInterstitial(std::string adUnitId) {
    return std::make_shared<InterstitialAd>(*this, std::move(adUnitId));
}

// The checks run in order and the first that fails supplies the message, so a missing application
// id hides an empty ad unit id.
HouseAdService::Fill HouseAdService::DrawFill(const std::string& adUnitId) {
    std::lock_guard lock(_mutex);
    if (_appId.empty()) {
        return {false, "The ad service is not initialized"};
    }
    if (adUnitId.empty()) {
        return {false, "Invalid request: no ad unit id"};
    }
    if (!_settings.loadFailure.empty()) {
        return {false, _settings.loadFailure};
    }
    // A rate of 1 or more fills without using up a random number. Otherwise the draw lies in [0,
    // 1): a rate of 0.25 fills on 0.2 but not on 0.25, and a rate of 0 never fills.
    bool filled = _settings.fillRate >= 1 ||
                  std::uniform_real_distribution<double>(0, 1)(_fillDraws) < _settings.fillRate;
    if (!filled) {
        return {false, "No fill"};
    }
    // Creatives take turns, and only fills advance the turn: with three of them, the fourth fill
    // has index 3 % 3 = 0, the first again.
    std::string creative = _settings.creatives[_nextCreative % _settings.creatives.size()];
    ++_nextCreative;
    return {true, creative};
}

void HouseAdService::SetScreen(std::shared_ptr<AdScreen> screen) {
    std::lock_guard lock(_mutex);
    _screen = std::move(screen);
}

// Returns a shared copy, so the caller's screen stays alive even if SetScreen replaces it
// meanwhile.
std::shared_ptr<AdScreen> HouseAdService::Screen() const {
    std::lock_guard lock(_mutex);
    return _screen;
}

}  // namespace frogjump::platform
