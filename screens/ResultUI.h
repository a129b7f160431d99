#pragma once

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace frogjump::screens {

// The result panel of "Game": the run's seconds, the balance and the contribution total; the
// player may give all of their seconds to the shared counter or rate the app. Leaving the
// panel banks the run's seconds into the balance.
class ResultUI : public platform::Component {
  public:
    platform::Ref<platform::Text> newTime;
    platform::Ref<platform::Text> totalTime;
    platform::Ref<platform::Text> contributionTime;
    // The panel's controls; bound when the panel wakes.
    platform::Ref<platform::Button> contributeButton;
    platform::Ref<platform::Button> rateButton;

    static constexpr auto Settings() {
        return std::tuple{&ResultUI::newTime, &ResultUI::totalTime, &ResultUI::contributionTime,
                          &ResultUI::contributeButton, &ResultUI::rateButton};
    }

    void OnContribute();
    void OnRate();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    static platform::Task<> Contribute();
};

}  // namespace frogjump::screens
