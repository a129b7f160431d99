#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::uikit {

// A full-screen busy overlay with a stepping spinner, shown while a screen waits on the
// backend. Reached through static calls; copied from its template under the scene's "Canvas" on
// first use in each scene. It keeps no count of its users: it is either shown or hidden.
class LoadingIndicator : public platform::Component {
  public:
    // The spinner image that is turned; set in the template.
    platform::Ref<platform::RectTransform> circle;
    // Seconds between two spinner steps.
    float interval = 0.1f;

    static constexpr auto Settings() {
        return std::tuple{&LoadingIndicator::circle, &LoadingIndicator::interval};
    }

    // Shows the indicator above everything else under the UI root, a message box included.
    // Fails with "canvas == null" when the scene has no "Canvas".
    static void Show();
    static void Hide();

  protected:
    void Update() override;

  private:
    static constexpr float STEP_DEGREES = -30;

    static LoadingIndicator& _inst();

    static inline const std::string _messageBoxPrefabPath = "Prefab/UI/LoadingIndicator";
    static inline platform::Ref<platform::GameObject> _prefab;
    static inline platform::Ref<platform::GameObject> _tmp;

    float _time = 0;
};

}  // namespace frogjump::uikit
