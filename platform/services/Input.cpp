/*
 * Folds a frame's pointer changes into edge flags, a held state and a position, which the static
 * readers fetch from the current runtime.
 */
#include "platform/services/Input.h"

#include "platform/engine/Runtime.h"

namespace frogjump::platform {

void Input::BeginFrame(const std::vector<PointerEvent>& events) {
    _wentDown = false;
    _wentUp = false;
    for (const PointerEvent& event : events) {
        bool down = event.kind == PointerEvent::Kind::Down;
        _wentDown = _wentDown || down;
        _wentUp = _wentUp || !down;
        // The last event decides: Down then Up in one frame sets both edges and leaves the pointer
        // not held.
        _held = down;
        _position = event.position;
    }
}

bool Input::GetPointerDown() {
    return Runtime::Current().GetInput().WentDown();
}
bool Input::GetPointerUp() {
    return Runtime::Current().GetInput().WentUp();
}
bool Input::GetPointer() {
    return Runtime::Current().GetInput().IsHeld();
}
Vector2 Input::PointerPosition() {
    return Runtime::Current().GetInput().Position();
}

}  // namespace frogjump::platform
