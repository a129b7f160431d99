#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/Task.h"
#include "platform/events/Event.h"
#include "platform/hosted/Auth.h"
#include "platform/hosted/Value.h"
#include "platform/ui/Sprite.h"

namespace frogjump::backend {

// The signed-in player's profile, for the whole process.
class PlayerData {
  public:
    // Raised at the end of every Init.
    static inline platform::Event<> OnInitialized;

    static PlayerData& instance();

    bool initialized() const { return _initialized; }

    std::string displayName;
    std::string userId;
    std::string avatarUrl;
    std::int64_t balanceSeconds = 0;
    std::int64_t contributionSeconds = 0;
    // The backend sign-in; none until the first Init.
    std::optional<platform::Auth> auth;

    // `data` must hold "balance" and "contribution" as 64-bit integers; otherwise it fails and
    // `initialized` keeps its value.
    void Init(std::string userId, std::string displayName, std::string avatarUrl,
              const platform::Value::Map& data, platform::Auth auth);
    // The avatar, downloaded on first use and kept.
    platform::Task<std::shared_ptr<const platform::Sprite>> GetAvatarAsync();

    // The backend application of the player's sign-in; fails before the first Init.
    platform::App GetApp() const;

  private:
    bool _initialized = false;
    std::shared_ptr<const platform::Sprite> _avatar;
};

}  // namespace frogjump::backend
