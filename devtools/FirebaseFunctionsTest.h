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

    static constexpr auto Settings() {
        return std::tuple{&FirebaseFunctionsTest::valueInputField,
                          &FirebaseFunctionsTest::testUidInputField, &FirebaseFunctionsTest::text};
    }

    void OnSend();
    void OnContribute();
    void OnUpdateBalance();
    void GetLeaderboard();
    void GetNews();

  private:
    platform::Task<> Send();
    platform::Task<> CallAmountFunction(bool contribute);
    static platform::Task<std::string> addMessage(std::string text);
    static platform::Task<> GetContributionLeaderboard2();
};

}  // namespace frogjump::devtools
