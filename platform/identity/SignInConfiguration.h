#pragma once

#include <string>

namespace frogjump::platform {

// How the identity-provider sign-in runs.
struct SignInConfiguration {
    // The client the ID tokens are issued for: the backend's web client id.
    std::string webClientId;
    bool requestIdToken = false;
    // Sign-in through the games service, which the development provider does not offer.
    bool useGameSignIn = false;
};

}  // namespace frogjump::platform
