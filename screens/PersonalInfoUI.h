#pragma once

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace frogjump::screens {

// The signed-in player's card: avatar, name, contribution total and balance, read from the
// profile each time the panel is enabled.
class PersonalInfoUI : public platform::Component {
  public:
    platform::Ref<platform::Image> avatar;
    platform::Ref<platform::Text> displayName;
    platform::Ref<platform::Text> contribution;
    platform::Ref<platform::Text> balance;

    static constexpr auto Settings() {
        return std::tuple{&PersonalInfoUI::avatar, &PersonalInfoUI::displayName,
                          &PersonalInfoUI::contribution, &PersonalInfoUI::balance};
    }

  protected:
    void OnEnable() override;

  private:
    platform::Task<> Refresh();
};

}  // namespace frogjump::screens
