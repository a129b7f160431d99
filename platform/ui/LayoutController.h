#pragma once

#include "platform/engine/Component.h"

namespace frogjump::platform {

class Canvas;

// A component that places or sizes UI elements from what they hold and from the screen's shape.
// Each canvas runs its enabled controllers just before it is drawn, parents before children (see
// Canvas::UpdateLayout), so a frame never shows a layout made for an earlier frame: rows added
// after this frame's updates are in their places, and a turned screen is laid out at once.
class LayoutController : public Component {
  public:
    virtual void Layout() = 0;
};

}  // namespace frogjump::platform
