#pragma once

#include <string>

namespace frogjump::platform {

// What the backend's sign-in accepts: an identity provider's ID token (no access token).
class Credential {
  public:
    static Credential FromIdToken(std::string idToken) { return Credential(std::move(idToken)); }

    const std::string& IdToken() const { return _idToken; }

  private:
    explicit Credential(std::string idToken) : _idToken(std::move(idToken)) {}

    std::string _idToken;
};

}  // namespace frogjump::platform
