#pragma once

#include <cstdint>
#include <string>

#include "server/storage/Storage.h"

namespace frogjump::server {

// The operator's content of the tree. Each returns once the change is durable.
void SetVersion(Storage& storage, const std::string& version);
void SetNews(Storage& storage, bool shouldDisplay, const std::string& caption,
             const std::string& text);
// Throws protocol::CallError for a negative count.
void SetTotalSeconds(Storage& storage, std::int64_t totalSeconds);
// Ends every session and development refresh token of the player: their next call is refused.
void RevokePlayer(Storage& storage, const std::string& uid);

}  // namespace frogjump::server
