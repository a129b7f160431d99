#pragma once

#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace frogjump::gameplay {

// Lets the player see the frog sink after a fall before the result panel covers it. The run
// ends at the fall as always (the panel is opened then, and works from then on); only its
// drawing waits: the panel is held at zero size for SECONDS, then shown at its own size.
class SinkBeforeResult : public platform::Component {
  public:
    static constexpr float SECONDS = 0.5f;

    platform::Ref<platform::GameObject> resultPanel;

    static constexpr auto Settings() { return std::tuple{&SinkBeforeResult::resultPanel}; }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void OnFrogJumpFail(platform::Object* sender, const platform::EventArgs* e);

    // The panel's own scale while it is held back.
    std::optional<platform::Vector3> _panelScale;
    float _fallTime = 0;
};

}  // namespace frogjump::gameplay
