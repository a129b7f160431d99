/*
 * Finds which UI element lies under a screen point and runs the layout controllers of a canvas
 * tree. Both jobs walk down from the canvas object and skip inactive objects with everything below
 * them. The setters hold the screen size, safe area and scale factor, from which CanvasRect
 * derives the root rectangle in canvas units. Hit tests compute each rectangle afresh from that
 * root, so they follow the current anchors and offsets.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutController.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"

namespace frogjump::platform {

namespace {

// Children are searched from the last drawn one; within a child, its own children lie on top.
// `point` is in the space where `parentRect` lies.
GameObject* HitChildren(const Transform& parent, const Rect& parentRect, Vector2 point) {
    const std::vector<Transform*>& children = parent.Children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        GameObject& object = (*child)->GetGameObject();
        const RectTransform* rectTransform = object.GetComponent<RectTransform>();
        // Without a RectTransform there is no rectangle to lay children out in, so the whole
        // branch is skipped.
        if (!object.IsActiveSelf() || rectTransform == nullptr) {
            continue;
        }
        Rect rect = rectTransform->ComputeRect(parentRect);
        // The point moves into the child's own space, undoing its shift, scale and turn, so a
        // plain Contains works even on a turned element.
        std::optional<Vector2> local = rectTransform->FromParentSpace(point, rect);
        if (!local) {
            continue;
        }
        // A scroll view shows its children only inside itself, and so only there they are hit.
        bool clips = object.GetComponent<ScrollRect>() != nullptr;
        // Children may stick out of a parent that does not clip, so they are searched before the
        // element's own rectangle is tested.
        if (!clips || rect.Contains(*local)) {
            if (GameObject* hit = HitChildren(**child, rect, *local)) {
                return hit;
            }
        }
        const Graphic* graphic = object.GetComponent<Graphic>();
        if (graphic != nullptr && graphic->IsActiveAndEnabled() && rect.Contains(*local)) {
            return &object;
        }
    }
    return nullptr;
}

void LayOut(GameObject& object) {
    if (!object.IsActiveSelf()) {
        return;
    }
    for (const auto& component : object.Components()) {
        // This object's controllers run before the descent, because children are laid out in the
        // rectangle their parent ends up with.
        if (auto* controller = dynamic_cast<LayoutController*>(component.get());
            controller != nullptr && controller->IsActiveAndEnabled()) {
            controller->Layout();
        }
    }
    for (Transform* child : object.GetTransform().Children()) {
        LayOut(child->GetGameObject());
    }
}

}  // namespace

void Canvas::SortForDrawing(std::vector<Canvas*>& canvases) {
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
}

void Canvas::SetScaleFactor(float scaleFactor) {
    // NaN would pass the comparison alone, and CanvasRect and HitTest divide by this factor.
    if (!std::isfinite(scaleFactor) || scaleFactor <= 0) {
        throw std::invalid_argument("canvas scale factor must be a positive number");
    }
    _scaleFactor = scaleFactor;
}

void Canvas::SetScreenSize(Vector2 pixels) {
    if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y) || pixels.x < 0 || pixels.y < 0) {
        throw std::invalid_argument("screen size must be two non-negative numbers");
    }
    _screenSize = pixels;
}

void Canvas::SetSafeArea(Rect pixels) {
    if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y) || !std::isfinite(pixels.width) ||
        !std::isfinite(pixels.height) || pixels.width < 0 || pixels.height < 0) {
        throw std::invalid_argument("the safe area must be a finite rectangle");
    }
    _safeArea = pixels;
}

Rect Canvas::CanvasRect() const {
    // With a scale factor of 2, a safe area of {0, 100, 1080, 1820} pixels becomes {0, 50, 540,
    // 910} units.
    Rect area = keepToSafeArea && _safeArea ? *_safeArea : Rect{0, 0, _screenSize.x, _screenSize.y};
    return {area.x / _scaleFactor, area.y / _scaleFactor, area.width / _scaleFactor,
            area.height / _scaleFactor};
}

void Canvas::UpdateLayout() {
    if (IsActiveAndEnabled()) {
        LayOut(GetGameObject());
    }
}

GameObject* Canvas::HitTest(Vector2 screenPoint) const {
    if (!IsActiveAndEnabled()) {
        return nullptr;
    }
    return HitChildren(GetTransform(), CanvasRect(), screenPoint * (1 / _scaleFactor));
}

template <class T>
T* Canvas::NearestAboveHit(Vector2 screenPoint) const {
    // From a label inside a button the climb reaches the button. It ends after checking the canvas
    // object itself, so nothing above the canvas is found.
    GameObject* hit = HitTest(screenPoint);
    for (Transform* node = hit ? &hit->GetTransform() : nullptr; node != nullptr;
         node = node->Parent()) {
        if (T* found = node->GetGameObject().GetComponent<T>()) {
            return found;
        }
        if (node == &GetTransform()) {
            break;
        }
    }
    return nullptr;
}

Selectable* Canvas::SelectableAt(Vector2 screenPoint) const {
    return NearestAboveHit<Selectable>(screenPoint);
}

// For a button inside a list, SelectableAt gives the button while this gives the list.
ScrollRect* Canvas::ScrollRectAt(Vector2 screenPoint) const {
    return NearestAboveHit<ScrollRect>(screenPoint);
}

}  // namespace frogjump::platform
