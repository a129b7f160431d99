#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace frogjump::platform {

// The identifiers the game registers with the ad service.
struct AdUnitIds {
    std::string appId = "house-app~frogjump";
    std::string banner = "house-banner";
    std::string interstitial = "house-interstitial";
    std::string rewardedVideo = "house-rewarded-video";
    // Registered with every request, so that the service knows the traffic is not billable.
    std::string testDevice = "frogjump-test-device";
};

// What a headless run's stand-in viewer does with a rewarded video on screen.
enum class HeadlessViewer {
    WatchToReward,  // watches until the reward, then closes
    CloseEarly,     // closes before the reward
};

// How the house-ad service behaves.
struct HouseAdSettings {
    // Share of loads that get an ad; the others fail with "No fill". 0 never fills.
    double fillRate = 1;
    int loadDelayMilliseconds = 200;
    // When not empty, every load fails with this message.
    std::string loadFailure;
    HeadlessViewer viewer = HeadlessViewer::WatchToReward;
    // How long a full-screen ad stays on screen before the viewer closes it.
    int viewMilliseconds = 500;
    std::string rewardType = "seconds";
    double rewardAmount = 1;
    // The house ads served, in turn; what a filled ad shows.
    std::vector<std::string> creatives = {"frogjump"};
    // Seeds the fill draws, so that a run with a partial fill rate can be repeated.
    uint32_t fillSeed = 1;
};

// The ad configuration: identifiers and service behaviour, read from a JSON settings file
// (assets/ads.json in the source tree). Every key is optional and defaults to the values above.
struct AdSettings {
    AdUnitIds ids;
    HouseAdSettings house;

    // A missing file gives the defaults. Fails with std::runtime_error naming the file and the
    // key on unreadable JSON, a value of the wrong kind or out of range.
    static AdSettings Load(const std::filesystem::path& file);
    // The settings of the process, read once from DefaultFile(); a faulty file is reported at
    // error level and the defaults are used.
    static const AdSettings& Shared();
    static std::filesystem::path DefaultFile();
};

}  // namespace frogjump::platform
