#pragma once

#include <vector>

#include "platform/services/Input.h"

namespace frogjump::platform {

class Runtime;

// The deterministic front end: the caller steps frames with a chosen frame time and presses and
// releases the pointer; nothing is drawn, but the UI roots at the top of the scenes are laid out
// after each frame as a window would before drawing. Tests, CI and bots run the game through it.
class HeadlessDriver {
  public:
    static constexpr float DEFAULT_FRAME_SECONDS = 1.0f / 60.0f;

    explicit HeadlessDriver(Runtime& runtime) : _runtime(runtime) {}

    void Press(Vector2 position = {});
    void Release(Vector2 position = {});

    void Step(float deltaSeconds = DEFAULT_FRAME_SECONDS);
    void StepFrames(int frames, float deltaSeconds = DEFAULT_FRAME_SECONDS);
    // Steps whole frames until at least `seconds` of game time have passed.
    void StepSeconds(float seconds, float deltaSeconds = DEFAULT_FRAME_SECONDS);

  private:
    Runtime& _runtime;
    std::vector<PointerEvent> _events;
};

}  // namespace frogjump::platform
