#pragma once

#include <string>

namespace frogjump::platform {

// The player as the backend knows them after sign-in.
struct User {
    std::string userId;
    std::string displayName;
    std::string photoUrl;

    bool operator==(const User&) const = default;
};

}  // namespace frogjump::platform
