#pragma once

#include <string>

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/hosted/Auth.h"
#include "platform/identity/SignInConfiguration.h"
#include "platform/ui/Button.h"

namespace frogjump::screens {

// The sign-in panel of "Main": up until the player has signed in through the identity provider
// and the backend; then the profile is filled, the panel hides itself and the news may pop up.
class SignInUI : public platform::Component {
  public:
    // The client the identity provider issues ID tokens for; the scene sets the real one.
    std::string webClientId = "<your client id here>";
    // The control that starts the sign-in; bound when the panel wakes.
    platform::Ref<platform::Button> signInButton;

    static constexpr auto Settings() {
        return std::tuple{&SignInUI::webClientId, &SignInUI::signInButton};
    }

    void OnSignIn();
    // A developer shortcut: a random local test player, without either sign-in service.
    void DebugSignIn();
    // The sign-in up to the filled profile: the identity provider (the remembered account, else
    // the picker), the backend and the player's record, each failure reported to the player.
    // The developer scene signs in through it too.
    static platform::Task<platform::Auth> SignInPlayer(platform::SignInConfiguration configuration);

  protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

  private:
    platform::Task<> SignIn();
    platform::Task<> SignInForDebugging();
    // Reads the news, hides the panel and shows the news when it asks to be shown.
    platform::Task<> FinishSignIn(platform::Auth auth);

    platform::SignInConfiguration _configuration;
};

}  // namespace frogjump::screens
