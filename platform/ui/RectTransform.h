#pragma once

#include <array>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/math/Vector2.h"
#include "platform/ui/Rect.h"

namespace frogjump::platform {

class Canvas;

// The rectangle of a UI element, laid out in its parent's rectangle. Each edge of the rectangle
// sits at an anchor (a fraction of the parent's rectangle: anchorMin for the lower-left corner,
// anchorMax for the upper-right one) plus an edge offset in canvas units (offsetMin, offsetMax).
// Equal anchors give a fixed size; anchors (0, 0) and (1, 1) with zero offsets stretch over the
// parent.
//
// The object's Transform then places the laid-out rectangle: its local position moves it, and
// its local scale and its turn about the screen axis apply about the pivot (a fraction of the
// rectangle). A parent's placement carries its children. Turns about the other axes are ignored:
// the UI is flat.
class RectTransform : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 offsetMin{-50, -50};
    Vector2 offsetMax{50, 50};
    Vector2 pivot{0.5f, 0.5f};

    static constexpr auto Settings() {
        return std::tuple{&RectTransform::anchorMin, &RectTransform::anchorMax,
                          &RectTransform::offsetMin, &RectTransform::offsetMax,
                          &RectTransform::pivot};
    }

    // This rectangle laid out in `parentRect`, before the Transform's placement.
    Rect ComputeRect(const Rect& parentRect) const;
    // This rectangle laid out through its parents up to the canvas, in canvas units. Outside a
    // canvas the top parent's rectangle is empty, at the origin.
    Rect LayoutRect() const;
    Vector2 Size() const { return LayoutRect().Size(); }
    // The size beyond what the anchors span (offsetMax - offsetMin).
    Vector2 SizeDelta() const { return offsetMax - offsetMin; }
    // Changes the size beyond the anchors, keeping the pivot where it is.
    void SetSizeDelta(Vector2 sizeDelta);

    // Corners as drawn, in screen pixels: lower-left, upper-left, upper-right, lower-right.
    std::array<Vector2, 4> ScreenCorners() const;

    // Maps a point of this element's space (where `layoutRect` lies) into its parent's space,
    // applying the Transform's placement; FromParentSpace undoes it (none under a zero scale).
    Vector2 ToParentSpace(Vector2 point, const Rect& layoutRect) const;
    std::optional<Vector2> FromParentSpace(Vector2 point, const Rect& layoutRect) const;

    // The RectTransform of the parent object, or none at the canvas or outside the UI.
    RectTransform* ParentRectTransform() const;
    // The canvas this element is drawn on, or none.
    Canvas* FindCanvas() const;
};

}  // namespace frogjump::platform
