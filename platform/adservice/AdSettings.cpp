/*
 * Lays the keys of a JSON file over default settings, so an absent key keeps its default. The
 * helpers check values as they read and throw std::invalid_argument; Load adds the file's path and
 * rethrows as std::runtime_error. Shared is the way in that does not pass a faulty file on to its
 * caller: it logs the error and falls back to defaults.
 */
#include "platform/adservice/AdSettings.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/services/AssetsFolder.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

using nlohmann::json;

// Reads `key` of `object` into `value` when present; a value of another kind is an error.
template <class T>
void Read(const json& object, const char* key, T& value) {
    auto found = object.find(key);
    if (found == object.end()) {
        return;
    }
    try {
        value = found->get<T>();
    } catch (const json::exception&) {
        // A JSON null also ends here: it counts as a wrong value, not as an absent key.
        throw std::invalid_argument(fmt::format("'{}' has the wrong kind of value", key));
    }
}

void ReadIds(const json& object, AdUnitIds& ids) {
    Read(object, "appId", ids.appId);
    Read(object, "bannerAdUnitId", ids.banner);
    Read(object, "interstitialAdUnitId", ids.interstitial);
    Read(object, "rewardedVideoAdUnitId", ids.rewardedVideo);
    Read(object, "testDeviceId", ids.testDevice);
}

HeadlessViewer ParseViewer(const std::string& name) {
    if (name == "watchToReward") {
        return HeadlessViewer::WatchToReward;
    }
    if (name == "closeEarly") {
        return HeadlessViewer::CloseEarly;
    }
    throw std::invalid_argument(
        fmt::format("'viewer' is \"{}\"; it must be \"watchToReward\" or \"closeEarly\"", name));
}

void ReadHouse(const json& object, HouseAdSettings& house) {
    Read(object, "fillRate", house.fillRate);
    if (!(house.fillRate >= 0 && house.fillRate <= 1)) {
        throw std::invalid_argument("'fillRate' must lie between 0 and 1");
    }
    Read(object, "loadDelayMilliseconds", house.loadDelayMilliseconds);
    Read(object, "viewMilliseconds", house.viewMilliseconds);
    if (house.loadDelayMilliseconds < 0 || house.viewMilliseconds < 0) {
        throw std::invalid_argument("delays must not be negative");
    }
    Read(object, "loadFailure", house.loadFailure);
    std::string viewer;
    Read(object, "viewer", viewer);
    // An absent or empty name keeps the default viewer.
    if (!viewer.empty()) {
        house.viewer = ParseViewer(viewer);
    }
    Read(object, "rewardType", house.rewardType);
    Read(object, "rewardAmount", house.rewardAmount);
    Read(object, "creatives", house.creatives);
    // A list in the file replaces the default one whole, so `[]` arrives here empty.
    if (house.creatives.empty()) {
        throw std::invalid_argument("'creatives' must name at least one house ad");
    }
    Read(object, "fillSeed", house.fillSeed);
}

}  // namespace

AdSettings AdSettings::Load(const std::filesystem::path& file) {
    AdSettings settings;
    std::ifstream stream(file);
    if (!stream) {
        // Tells a file that is there but cannot be opened from a missing one, which is no error.
        // Thrown outside the try below, so the path is not put in front twice.
        if (std::filesystem::exists(file)) {
            throw std::runtime_error(fmt::format("ad settings {}: cannot be read", file.string()));
        }
        return settings;
    }
    try {
        json root = json::parse(stream);
        if (!root.is_object()) {
            throw std::invalid_argument("the file must hold a JSON object");
        }
        ReadIds(root, settings.ids);
        if (auto house = root.find("service"); house != root.end()) {
            if (!house->is_object()) {
                throw std::invalid_argument("'service' must be an object");
            }
            ReadHouse(*house, settings.house);
        }
    } catch (const std::exception& error) {
        // Parse errors and refused values leave as one type, for example "ad settings ads.json:
        // 'fillRate' must lie between 0 and 1".
        throw std::runtime_error(fmt::format("ad settings {}: {}", file.string(), error.what()));
    }
    return settings;
}

const AdSettings& AdSettings::Shared() {
    // Caught inside the initializer, so a failed load still completes it and the file is not read
    // again on the next call.
    static const AdSettings shared = [] {
        try {
            return Load(DefaultFile());
        } catch (const std::exception& error) {
            Log::Error(fmt::format("{}; using the default ad settings", error.what()));
            // One bad key discards the whole file, including keys that were read before it.
            return AdSettings{};
        }
    }();
    return shared;
}

std::filesystem::path AdSettings::DefaultFile() {
    return AssetsFolder() / "ads.json";
}

}  // namespace frogjump::platform
