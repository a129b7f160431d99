#pragma once

#include <string>

namespace frogjump::platform {

// A signed-in identity-provider account.
struct IdentityAccount {
    std::string displayName;
    std::string userId;
    // Empty unless the configuration requested one.
    std::string idToken;
};

}  // namespace frogjump::platform
