#pragma once

#include <vector>

#include "platform/math/Vector2.h"

namespace frogjump::platform {

// One change of the primary pointer (the first mouse button, or the first touch), in screen
// pixels from the bottom-left corner.
struct PointerEvent {
    enum class Kind { Down, Up };
    Kind kind;
    Vector2 position;
};

// The primary pointer as the game sees it during one frame. The front end hands over every
// change since the previous frame, so a press and a release within one frame are both seen.
class Input {
  public:
    void BeginFrame(const std::vector<PointerEvent>& events);

    bool WentDown() const { return _wentDown; }
    bool WentUp() const { return _wentUp; }
    bool IsHeld() const { return _held; }
    Vector2 Position() const { return _position; }

    // The current runtime's pointer.
    static bool GetPointerDown();
    static bool GetPointerUp();
    static bool GetPointer();
    static Vector2 PointerPosition();

  private:
    bool _wentDown = false;
    bool _wentUp = false;
    bool _held = false;
    Vector2 _position;
};

}  // namespace frogjump::platform
