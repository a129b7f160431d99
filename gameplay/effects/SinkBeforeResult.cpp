/*
 * A fall stores the panel's scale and sets it to zero, and Update puts it back after SECONDS;
 * `_panelScale` holds a value only during that wait.
 */
#include "gameplay/effects/SinkBeforeResult.h"

#include "gameplay/Frog.h"
#include "platform/services/Clock.h"

namespace frogjump::gameplay {

using namespace platform;

void SinkBeforeResult::Start() {
    Frog::JumpFail.Add(this, &SinkBeforeResult::OnFrogJumpFail);
}

void SinkBeforeResult::OnDestroy() {
    Frog::JumpFail.Remove(this, &SinkBeforeResult::OnFrogJumpFail);
}

void SinkBeforeResult::OnFrogJumpFail(Object*, const EventArgs*) {
    // A second fall during the wait must not store the zero scale, or the panel would stay
    // invisible.
    if (!resultPanel || _panelScale) {
        return;
    }
    Transform& panel = resultPanel->GetTransform();
    _panelScale = panel.LocalScale();
    panel.SetLocalScale(Vector3::Zero());
    _fallTime = Time::Now();
}

void SinkBeforeResult::Update() {
    if (_panelScale && Time::Now() - _fallTime >= SECONDS) {
        if (resultPanel) {
            resultPanel->GetTransform().SetLocalScale(*_panelScale);
        }
        _panelScale.reset();
    }
}

}  // namespace frogjump::gameplay
