#pragma once

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::platform::test {

// Builds small UI trees under a canvas in a running scene.
struct UiTree {
    Runtime runtime;
    GameObject& canvasObject = GameObject::Create("Canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();

    static GameObject& AddChild(GameObject& parent, std::string name) {
        GameObject& child = GameObject::Create(std::move(name));
        child.GetTransform().SetParent(&parent.GetTransform(), false);
        return child;
    }

    // An element whose edges sit at the anchors plus the offsets.
    static RectTransform& AddElement(GameObject& parent, std::string name, Vector2 anchorMin,
                                     Vector2 anchorMax, Vector2 offsetMin, Vector2 offsetMax) {
        RectTransform& rect = AddChild(parent, std::move(name)).AddComponent<RectTransform>();
        rect.anchorMin = anchorMin;
        rect.anchorMax = anchorMax;
        rect.offsetMin = offsetMin;
        rect.offsetMax = offsetMax;
        return rect;
    }

    // A fixed-size element with its lower-left corner at `position` in the parent's rectangle.
    static RectTransform& AddBox(GameObject& parent, std::string name, Vector2 position,
                                 Vector2 size) {
        return AddElement(parent, std::move(name), {0, 0}, {0, 0}, position, position + size);
    }
};

}  // namespace frogjump::platform::test
