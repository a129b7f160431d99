#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/events/Event.h"

namespace frogjump::gameplay {

// The run controller: when the frog falls it sometimes shows an interstitial, then opens the
// result screen; it also leads back to the main scene.
class Game : public platform::Component {
  public:
    // The result screen, inactive during play; only its object is activated here.
    platform::Ref<platform::GameObject> resultUI;

    static constexpr auto Settings() { return std::tuple{&Game::resultUI}; }

    void OnBackToMain();

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void OnFrogJumpFail(platform::Object* sender, const platform::EventArgs* e);
};

}  // namespace frogjump::gameplay
