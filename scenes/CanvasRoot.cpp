#include "scenes/CanvasRoot.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::scenes {

using namespace platform;

GameObject& AddCanvas(Scene& scene) {
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>().SetScreenSize({CANVAS_WIDTH, CANVAS_HEIGHT});
    auto& rect = canvas.AddComponent<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.offsetMin = {0, 0};
    rect.offsetMax = {0, 0};
    return canvas;
}

}  // namespace frogjump::scenes
