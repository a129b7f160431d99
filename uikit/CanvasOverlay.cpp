#include "uikit/CanvasOverlay.h"

#include "platform/engine/Resources.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::uikit {

using namespace platform;

GameObject& FindOrCreateOverlayObject(const std::string& path, Ref<GameObject>& prefab,
                                      Ref<GameObject>& live) {
    if (live) {
        return *live;
    }
    // Looked up first, so that a scene without a UI root is left without a stray copy that a
    // later call would reuse outside any canvas.
    GameObject* canvas = GameObject::Find("Canvas");
    if (canvas == nullptr) {
        throw std::runtime_error("canvas == null");
    }
    if (!prefab) {
        prefab = &Resources::LoadTemplate(path);
    }
    if (prefab->GetComponent<RectTransform>() == nullptr) {
        throw std::runtime_error("The template at '" + path + "' has no rectangle on its root");
    }
    GameObject& copy = GameObject::Instantiate(*prefab);
    live = &copy;
    copy.GetTransform().SetParent(&canvas->GetTransform(), true);
    RectTransform& rect = *copy.GetComponent<RectTransform>();
    rect.offsetMin = {0, 0};
    rect.offsetMax = {0, 0};
    // The canvas already maps its units to pixels by its scale factor, so a scale of one is what
    // makes the overlay cover the canvas exactly.
    copy.GetTransform().SetLocalScale(Vector3::One());
    return copy;
}

}  // namespace frogjump::uikit
