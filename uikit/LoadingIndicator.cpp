#include "uikit/LoadingIndicator.h"

#include "platform/services/Clock.h"
#include "uikit/CanvasOverlay.h"

namespace frogjump::uikit {

using namespace platform;

void LoadingIndicator::Show() {
    LoadingIndicator& indicator = _inst();
    indicator._time = 0;
    indicator.GetGameObject().SetActive(true);
    indicator.GetTransform().SetAsLastSibling();
}

void LoadingIndicator::Hide() {
    _inst().GetGameObject().SetActive(false);
}

LoadingIndicator& LoadingIndicator::_inst() {
    return FindOrCreateOverlay<LoadingIndicator>(_messageBoxPrefabPath, _prefab, _tmp);
}

void LoadingIndicator::Update() {
    _time += Time::DeltaTime();
    // One step at most per frame: time beyond the interval is dropped, so a long frame does not
    // spin the circle round several times at once.
    if (_time > interval) {
        if (circle) {
            circle->GetTransform().Rotate({0, 0, STEP_DEGREES});
        }
        _time = 0;
    }
}

}  // namespace frogjump::uikit
