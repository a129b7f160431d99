/*
 * Holds the addresses of the outside services, starting from built-in defaults. Load overrides
 * them with the keys found in a JSON file, and ChooseServer then replaces the backend address with
 * a named or remembered one, so it has to run after Load to take effect.
 */
#include "screens/OnlineSettings.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/services/Preferences.h"

namespace frogjump::screens {

namespace {

// The preference that keeps the server the player chose.
constexpr const char* CHOSEN_SERVER_KEY = "frogjump.server";

// An absent key leaves `target` at its default; a key that is present but null, empty or not a
// string throws.
void ReadString(const nlohmann::json& json, const char* key, const std::filesystem::path& file,
                std::string& target) {
    auto found = json.find(key);
    if (found == json.end()) {
        return;
    }
    if (!found->is_string() || found->get<std::string>().empty()) {
        throw std::runtime_error(
            fmt::format("{}: \"{}\" must be a text that is not empty", file.string(), key));
    }
    target = found->get<std::string>();
}

}  // namespace

std::string OnlineSettings::ChannelLink() const {
    if (!channelLink.empty()) {
        return channelLink;
    }
    return backendUrl.ends_with('/') ? backendUrl : backendUrl + "/";
}

OnlineSettings OnlineSettings::Load(const std::filesystem::path& file) {
    OnlineSettings settings;
    std::ifstream in(file);
    if (!in) {
        return settings;
    }
    // With exceptions off, bad JSON comes back as a discarded value, so the error below can name
    // the file.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw std::runtime_error(fmt::format("{}: not a JSON object", file.string()));
    }
    ReadString(json, "channelLink", file, settings.channelLink);
    ReadString(json, "webClientId", file, settings.webClientId);
    ReadString(json, "backendUrl", file, settings.backendUrl);
    return settings;
}

void OnlineSettings::ChooseServer(const std::optional<std::string>& named) {
    if (named) {
        platform::Preferences::SetString(CHOSEN_SERVER_KEY, *named);
    }
    backendUrl = named.value_or(platform::Preferences::GetString(CHOSEN_SERVER_KEY, backendUrl));
}

OnlineSettings& OnlineSettings::Shared() {
    static OnlineSettings shared;
    return shared;
}

}  // namespace frogjump::screens
