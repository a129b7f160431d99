#pragma once

#include <string>

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace frogjump::devtools {

// A developer screen that calls the backend's functions and the message box by hand. The
// operations are bound to its buttons.
class FirebaseFunctionsTest : public platform::Component {
  public:
    platform::Ref<platform::InputField> valueInputField;
    platform::Ref<platform::InputField> testUidInputField;
    platform::Ref<platform::Text> text;
    // The client the identity provider issues ID tokens for, as on the sign-in screen.
    std::string webClientId;

    static constexpr auto Settings() {
        return std::tuple{&FirebaseFunctionsTest::valueInputField,
                          &FirebaseFunctionsTest::testUidInputField, &FirebaseFunctionsTest::text,
                          &FirebaseFunctionsTest::webClientId};
    }

    void OnSend();
    void OnContribute();
    void OnUpdateBalance();
    void GetLeaderboard();
    void GetNews();

  protected:
    // The backend calls need a signed-in player: the developer opening this screen signs in as
    // on the sign-in screen, unless someone already has.
    void Start() override;

  private:
    platform::Task<> Send();
    platform::Task<> CallAmountFunction(bool contribute);
    static platform::Task<std::string> addMessage(std::string text);
    static platform::Task<> GetContributionLeaderboard2();
};

}  // namespace frogjump::devtools
