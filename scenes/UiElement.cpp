/*
 * Creates a child object in the parent's own scene, attaches it and gives it a RectTransform; the
 * stretched form is the same call with the anchors at the parent's corners and no offsets.
 */
#include "scenes/UiElement.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::scenes {

using namespace platform;

RectTransform& AddUiElement(GameObject& parent, std::string name, Vector2 anchorMin,
                            Vector2 anchorMax, Vector2 offsetMin, Vector2 offsetMax) {
    GameObject& child = parent.GetScene().CreateObject(std::move(name));
    child.GetTransform().SetParent(&parent.GetTransform(), false);
    auto& rect = child.AddComponent<RectTransform>();
    // Anchors 0 and 1 with offsets 50 and -50, for example, leave a margin of 50 on both sides.
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.offsetMin = offsetMin;
    rect.offsetMax = offsetMax;
    return rect;
}

RectTransform& AddStretchedUiElement(GameObject& parent, std::string name) {
    return AddUiElement(parent, std::move(name), {0, 0}, {1, 1}, {0, 0}, {0, 0});
}

}  // namespace frogjump::scenes
