#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace frogjump::screens {

// The configuration of the outside services the screens reach: where the chat channel is,
// the client the identity provider issues ID tokens for, and where the backend listens. Read
// from a JSON file (assets/online.json in the source tree); every key is optional.
struct OnlineSettings {
    // Empty: the backend server's own page, which the operator fills.
    std::string channelLink;
    std::string webClientId = "frogjump-local";
    std::string backendUrl = "http://127.0.0.1:8787";

    // A missing file gives the defaults. Fails with std::runtime_error naming the file and the
    // key on unreadable JSON, a value that is not a string or an empty one.
    // The chat channel's web link: `channelLink`, or the backend's own page.
    std::string ChannelLink() const;

    static OnlineSettings Load(const std::filesystem::path& file);
    // Plays against `named` from now on: kept in the preferences for the starts that name no
    // server. Without one, the server kept before, if any, replaces `backendUrl`.
    void ChooseServer(const std::optional<std::string>& named);
    // The settings of the process; the defaults until the program replaces them.
    static OnlineSettings& Shared();
};

}  // namespace frogjump::screens
