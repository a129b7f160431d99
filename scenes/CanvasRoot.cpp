/*
 * Creates the root objects that UI elements hang under; AddCanvas is AddCanvasRoot with the name
 * and sorting order of a scene's main UI.
 */
#include "scenes/CanvasRoot.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::scenes {

using namespace platform;

GameObject& AddCanvas(Scene& scene) {
    return AddCanvasRoot(scene, "Canvas", SCENE_SORTING_ORDER);
}

GameObject& AddCanvasRoot(Scene& scene, std::string name, int sortingOrder) {
    GameObject& canvas = scene.CreateObject(std::move(name));
    auto& root = canvas.AddComponent<Canvas>();
    root.SetScreenSize({CANVAS_WIDTH, CANVAS_HEIGHT});
    root.sortingOrder = sortingOrder;
    // Anchors on opposite corners with zero offsets leave no margin on any side.
    auto& rect = canvas.AddComponent<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.offsetMin = {0, 0};
    rect.offsetMax = {0, 0};
    return canvas;
}

}  // namespace frogjump::scenes
