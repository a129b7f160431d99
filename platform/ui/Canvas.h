#pragma once

#include <optional>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Vector2.h"
#include "platform/ui/Rect.h"

namespace frogjump::platform {

class GameObject;
class ScrollRect;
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
    // Whether the layout keeps to the safe area; a backdrop that fills the screen does not.
    bool keepToSafeArea = true;

    static constexpr auto Settings() {
        return std::tuple{&Canvas::_scaleFactor, &Canvas::sortingOrder, &Canvas::keepToSafeArea};
    }

    // Puts canvases in drawing order: by sorting order, equal orders as they were given.
    static void SortForDrawing(std::vector<Canvas*>& canvases);

    float ScaleFactor() const { return _scaleFactor; }
    // Fails on a factor that is not a positive finite number, keeping the current one.
    void SetScaleFactor(float scaleFactor);
    Vector2 ScreenSize() const { return _screenSize; }
    // Fails on a negative or non-finite size, keeping the current one.
    void SetScreenSize(Vector2 pixels);
    // The part of the screen, in pixels from the lower-left corner, that layouts keep to: the
    // screen less the band that the banner ad takes. The whole screen until the front end says
    // otherwise. Fails on a rectangle that is not finite or has a negative size.
    void SetSafeArea(Rect pixels);
    // The rectangle the layout fills, in canvas units: the safe area, or the whole screen with
    // its lower-left corner at the origin.
    Rect CanvasRect() const;
    // Runs the layout controllers of every active element, each parent before its children.
    // The front end calls it once the canvas knows the screen, before drawing it.
    void UpdateLayout();

    // The topmost drawn element (an enabled image or text on an active object) under a screen
    // point, in pixels from the lower-left corner; none when the point hits nothing. Outside a
    // scroll view's rectangle, nothing of its content is hit.
    GameObject* HitTest(Vector2 screenPoint) const;
    // The control that a press at this point goes to: the nearest button or toggle at or above
    // the hit element. An element drawn on top of a control (an overlay) takes the press.
    Selectable* SelectableAt(Vector2 screenPoint) const;
    // The scroll view that a drag or the wheel at this point moves: the nearest at or above the
    // hit element.
    ScrollRect* ScrollRectAt(Vector2 screenPoint) const;

  private:
    template <class T>
    T* NearestAboveHit(Vector2 screenPoint) const;

    float _scaleFactor = 1;
    Vector2 _screenSize = DEFAULT_SCREEN_SIZE;
    std::optional<Rect> _safeArea;
};

}  // namespace frogjump::platform
