/*
 * Queues pointer events and hands them to the input at the start of the next step, before the
 * runtime runs its frame. Canvases on root objects of the active and persistent scenes are laid
 * out afterwards, so they reflect what the frame changed.
 */
#include "platform/frontend/headless/HeadlessDriver.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"

namespace frogjump::platform {

void HeadlessDriver::Press(Vector2 position) {
    _events.push_back({PointerEvent::Kind::Down, position});
}

void HeadlessDriver::Release(Vector2 position) {
    _events.push_back({PointerEvent::Kind::Up, position});
}

void HeadlessDriver::Step(float deltaSeconds) {
    _runtime.GetInput().BeginFrame(_events);
    // Without this the same press would be delivered again in the next frame.
    _events.clear();
    _runtime.Frame(deltaSeconds);
    // Where a window would draw: the UI roots are laid out as they would be shown.
    for (Scene* scene : {&_runtime.ActiveScene(), &_runtime.PersistentScene()}) {
        for (GameObject* root : scene->RootObjects()) {
            if (Canvas* canvas = root->GetComponent<Canvas>()) {
                canvas->UpdateLayout();
            }
        }
    }
}

void HeadlessDriver::StepFrames(int frames, float deltaSeconds) {
    for (int i = 0; i < frames; ++i) {
        Step(deltaSeconds);
    }
}

void HeadlessDriver::StepSeconds(float seconds, float deltaSeconds) {
    // The small subtraction absorbs float rounding: a quotient of 60.00001 gives 60 frames, not
    // 61, while 60.5 still gives 61.
    StepFrames(static_cast<int>(std::ceil(seconds / deltaSeconds - 1e-4f)), deltaSeconds);
}

}  // namespace frogjump::platform
