/*
 * Turns anchors and offsets into rectangles and carries points between an element's space and its
 * parent's. Layout comes first and ignores position, rotation and scale; these are applied
 * afterwards, around the pivot. ScreenCorners goes outwards through ToParentSpace one ancestor at
 * a time, while the canvas hit test goes inwards through FromParentSpace, so the two conversions
 * must stay exact inverses. Nothing is cached: each call works its way up the tree again.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"

namespace frogjump::platform {

namespace {

Vector2 Multiply(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

// Turns counter-clockwise with y up. Passing the sine negated gives the opposite turn, which
// FromParentSpace relies on.
Vector2 Turn(Vector2 v, float cosine, float sine) {
    return {v.x * cosine - v.y * sine, v.x * sine + v.y * cosine};
}

// The turn about the screen axis, in radians, of a rotation that may also tilt.
float ScreenTurn(const Transform& transform) {
    // Follows where the x axis ends up and drops its depth, so only its direction on the screen
    // counts.
    Vector3 right = transform.LocalRotation() * Vector3{1, 0, 0};
    return std::atan2(right.y, right.x);
}

Vector2 PivotPoint(const Rect& rect, Vector2 pivot) {
    return rect.Min() + Multiply(rect.Size(), pivot);
}

Vector2 Flat(Vector3 v) {
    return {v.x, v.y};
}

}  // namespace

Rect RectTransform::ComputeRect(const Rect& parentRect) const {
    // In a parent of {0, 0, 100, 200}, anchors (0.5, 0) and (1, 1) with offsets (10, 0) and (-10,
    // -20) give corners (60, 0) and (90, 180), so the result is {60, 0, 30, 180}.
    Vector2 lower = parentRect.Min() + Multiply(parentRect.Size(), anchorMin) + offsetMin;
    Vector2 upper = parentRect.Min() + Multiply(parentRect.Size(), anchorMax) + offsetMax;
    return {lower.x, lower.y, upper.x - lower.x, upper.y - lower.y};
}

Rect RectTransform::LayoutRect() const {
    const Transform* parent = GetTransform().Parent();
    if (parent == nullptr) {
        return ComputeRect({});
    }
    const GameObject& parentObject = parent->GetGameObject();
    // The canvas is checked before a RectTransform on the same object, so the screen area wins.
    // With neither on the parent, the anchors act on an empty rectangle at the origin and the
    // offsets alone decide the result.
    if (const Canvas* canvas = parentObject.GetComponent<Canvas>()) {
        return ComputeRect(canvas->CanvasRect());
    }
    if (const RectTransform* parentRect = parentObject.GetComponent<RectTransform>()) {
        return ComputeRect(parentRect->LayoutRect());
    }
    return ComputeRect({});
}

void RectTransform::SetSizeDelta(Vector2 sizeDelta) {
    // The growth is split by the pivot so that the pivot point stays in place. Growing 20 wider
    // with pivot.x at 0.25 moves the left edge 5 to the left and the right edge 15 to the right.
    Vector2 growth = sizeDelta - SizeDelta();
    offsetMin = offsetMin - Multiply(growth, pivot);
    offsetMax = offsetMax + Multiply(growth, Vector2{1 - pivot.x, 1 - pivot.y});
}

std::array<Vector2, 4> RectTransform::ScreenCorners() const {
    Rect rect = LayoutRect();
    // The order is lower-left, upper-left, upper-right, lower-right.
    std::array<Vector2, 4> corners{rect.Min(), Vector2{rect.x, rect.y + rect.height}, rect.Max(),
                                   Vector2{rect.x + rect.width, rect.y}};
    // The order from the element outwards matters: each step's result is the input in the next
    // ancestor's space.
    for (const RectTransform* node = this; node != nullptr; node = node->ParentRectTransform()) {
        Rect nodeRect = node == this ? rect : node->LayoutRect();
        for (Vector2& corner : corners) {
            corner = node->ToParentSpace(corner, nodeRect);
        }
    }
    const Canvas* canvas = FindCanvas();
    // Without a canvas the corners stay in layout units.
    float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    for (Vector2& corner : corners) {
        corner = corner * scale;
    }
    return corners;
}

Vector2 RectTransform::ToParentSpace(Vector2 point, const Rect& layoutRect) const {
    const Transform& transform = GetTransform();
    Vector2 center = PivotPoint(layoutRect, pivot);
    float turn = ScreenTurn(transform);
    // Scaling comes before turning, so it follows the element's own axes. With the pivot at the
    // origin, scale 2, a quarter turn and position (5, 5), the point (10, 0) becomes (20, 0), then
    // (0, 20), then (5, 25).
    Vector2 scaled = Multiply(point - center, Flat(transform.LocalScale()));
    return center + Flat(transform.LocalPosition()) + Turn(scaled, std::cos(turn), std::sin(turn));
}

std::optional<Vector2> RectTransform::FromParentSpace(Vector2 point, const Rect& layoutRect) const {
    const Transform& transform = GetTransform();
    Vector3 scale = transform.LocalScale();
    // A zero scale flattens the element onto a line or point, which cannot be undone and would
    // divide by zero below.
    if (scale.x == 0 || scale.y == 0) {
        return std::nullopt;
    }
    Vector2 center = PivotPoint(layoutRect, pivot);
    float turn = ScreenTurn(transform);
    Vector2 unturned =
        Turn(point - center - Flat(transform.LocalPosition()), std::cos(turn), -std::sin(turn));
    return center + Vector2{unturned.x / scale.x, unturned.y / scale.y};
}

RectTransform* RectTransform::ParentRectTransform() const {
    const Transform* parent = GetTransform().Parent();
    // The chain ends below the canvas, whose own transform must not affect the result.
    if (parent == nullptr || parent->GetGameObject().GetComponent<Canvas>() != nullptr) {
        return nullptr;
    }
    return parent->GetGameObject().GetComponent<RectTransform>();
}

Canvas* RectTransform::FindCanvas() const {
    for (const Transform* node = GetTransform().Parent(); node != nullptr; node = node->Parent()) {
        const GameObject& object = node->GetGameObject();
        if (Canvas* canvas = object.GetComponent<Canvas>()) {
            return canvas;
        }
        // An ancestor with neither component breaks the chain, just as it does in LayoutRect, so a
        // canvas further up does not count.
        if (object.GetComponent<RectTransform>() == nullptr) {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace frogjump::platform
