#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Vector2.h"
#include "platform/ui/Rect.h"

namespace frogjump::platform {

class GameObject;
class Selectable;

// The root of a UI tree: its rectangle is the whole screen, measured in canvas units. One canvas
// unit is ScaleFactor() screen pixels, so a larger factor draws the same layout bigger. The
// front end tells the canvas the screen's size; the canvas object's own Transform is not used.
// Children are drawn in sibling order, each parent before its children, so later siblings lie
// on top. Canvases lie on each other by their sorting order, whatever scene holds them: a
// larger order is drawn later, on top, and gets presses first.
class Canvas : public Component {
  public:
    // A portrait phone screen, until the front end reports the real one.
    static constexpr Vector2 DEFAULT_SCREEN_SIZE{1080, 1920};

    int sortingOrder = 0;

    static constexpr auto Settings() {
        return std::tuple{&Canvas::_scaleFactor, &Canvas::sortingOrder};
    }

    // Puts canvases in drawing order: by sorting order, equal orders as they were given.
    static void SortForDrawing(std::vector<Canvas*>& canvases);

    float ScaleFactor() const { return _scaleFactor; }
    // Fails on a factor that is not a positive finite number, keeping the current one.
    void SetScaleFactor(float scaleFactor);
    Vector2 ScreenSize() const { return _screenSize; }
    // Fails on a negative or non-finite size, keeping the current one.
    void SetScreenSize(Vector2 pixels);
    // The screen in canvas units, lower-left corner at the origin.
    Rect CanvasRect() const;

    // The topmost drawn element (an enabled image or text on an active object) under a screen
    // point, in pixels from the lower-left corner; none when the point hits nothing.
    GameObject* HitTest(Vector2 screenPoint) const;
    // The control that a press at this point goes to: the nearest button or toggle at or above
    // the hit element. An element drawn on top of a control (an overlay) takes the press.
    Selectable* SelectableAt(Vector2 screenPoint) const;

  private:
    float _scaleFactor = 1;
    Vector2 _screenSize = DEFAULT_SCREEN_SIZE;
};

}  // namespace frogjump::platform
