#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "server/storage/Storage.h"

namespace frogjump::server {

// The operator's commands. Each returns, once the change is durable, what it did, for the
// operator; each throws protocol::CallError: INVALID_ARGUMENT for a bad argument, NOT_FOUND for
// a uid no player has.
std::string SetVersion(Storage& storage, const std::string& version);
std::string SetNews(Storage& storage, bool shouldDisplay, const std::string& caption,
                    const std::string& text);
std::string SetTotalSeconds(Storage& storage, std::int64_t totalSeconds);
// Ends every session and development refresh token of the player: their next call is refused.
std::string RevokePlayer(Storage& storage, const std::string& uid);
// Ends the player's sessions and refuses their sign-ins until UnbanPlayer; every server on the
// same database sees it.
std::string BanPlayer(Storage& storage, const std::string& uid);
std::string UnbanPlayer(Storage& storage, const std::string& uid);

// What a fresh tree holds, so that the game gets past sign-in on a server nobody has set up.
struct StartingContent {
    std::string version;
    std::int64_t totalSeconds = 0;
};

// Writes those of "/version", "/news" (not shown) and "/totalSeconds" that are missing, in one
// transaction, and names them with their values for the log; what an operator set stays.
std::vector<std::string> WriteMissingContent(Storage& storage, const StartingContent& content);
// The same for a database that could not be reached as the server started: tried again every
// second until it is written, on a thread that stops when it is destroyed.
std::jthread WriteMissingContentWhenReachable(Storage& storage, StartingContent content);

}  // namespace frogjump::server
