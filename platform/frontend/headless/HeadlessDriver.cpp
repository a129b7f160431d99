/*
 * Collects pointer events between steps and hands them to the input service just before the
 * runtime's next frame. Clearing them afterwards makes StepFrames deliver them in its first frame
 * alone.
 */
#include "platform/frontend/headless/HeadlessDriver.h"

#include <cmath>

#include "platform/engine/Runtime.h"

namespace frogjump::platform {

void HeadlessDriver::Press(Vector2 position) {
    _events.push_back({PointerEvent::Kind::Down, position});
}

void HeadlessDriver::Release(Vector2 position) {
    _events.push_back({PointerEvent::Kind::Up, position});
}

void HeadlessDriver::Step(float deltaSeconds) {
    _runtime.GetInput().BeginFrame(_events);
    _events.clear();
    _runtime.Frame(deltaSeconds);
}

void HeadlessDriver::StepFrames(int frames, float deltaSeconds) {
    for (int i = 0; i < frames; ++i) {
        Step(deltaSeconds);
    }
}

void HeadlessDriver::StepSeconds(float seconds, float deltaSeconds) {
    // The small slack absorbs float error: a quotient of 30.00001 gives 30 frames, not 31.
    StepFrames(static_cast<int>(std::ceil(seconds / deltaSeconds - 1e-4f)), deltaSeconds);
}

}  // namespace frogjump::platform
