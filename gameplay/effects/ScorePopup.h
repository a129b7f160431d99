#pragma once

#include <optional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::gameplay {

// A "+1" over the frog for every point scored: it rises and fades, then goes. The "+1"s are
// drawn in `layer`, a UI element over the whole canvas placed under the controls and panels, so
// that one never covers a control.
class ScorePopup : public platform::Component {
  public:
    static constexpr const char* TEXT = "+1";
    static constexpr float SECONDS = 0.8f;
    // How far it rises, in canvas units, and how far over the frog's feet it starts, in world
    // units.
    static constexpr float RISE = 160;
    static constexpr float HEIGHT_OVER_FROG = 0.7f;

    platform::Ref<platform::GameObject> frog;
    platform::Ref<platform::Camera> camera;
    platform::Ref<platform::RectTransform> layer;

    static constexpr auto Settings() {
        return std::tuple{&ScorePopup::frog, &ScorePopup::camera, &ScorePopup::layer};
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    struct Popup {
        platform::Ref<platform::GameObject> object;
        float startTime;
    };

    void OnFrogJumpSucceed(platform::Object* sender, const platform::EventArgs* e);
    // Where a point of the world is seen in the layer, in canvas units from its lower-left
    // corner; none behind the camera.
    std::optional<platform::Vector2> LayerPointOf(platform::Vector3 world) const;
    void Place(const Popup& popup, float progress) const;

    std::vector<Popup> _popups;
};

}  // namespace frogjump::gameplay
