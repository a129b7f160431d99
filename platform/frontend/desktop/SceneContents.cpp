#include "platform/frontend/desktop/SceneContents.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"

namespace frogjump::platform {

namespace {

void Visit(GameObject& object, SceneContents& contents) {
    if (!object.IsActiveSelf()) {
        return;
    }
    if (const auto* camera = object.GetComponent<Camera>();
        camera != nullptr && camera->IsActiveAndEnabled() && contents.camera == nullptr) {
        contents.camera = camera;
    }
    if (auto* canvas = object.GetComponent<Canvas>();
        canvas != nullptr && canvas->IsActiveAndEnabled()) {
        contents.canvases.push_back(canvas);
    }
    const auto* renderer = object.GetComponent<MeshRenderer>();
    const auto* filter = object.GetComponent<MeshFilter>();
    if (renderer != nullptr && renderer->IsActiveAndEnabled() && filter != nullptr &&
        filter->sharedMesh != nullptr) {
        const Transform& transform = object.GetTransform();
        const auto* body = object.GetComponent<Rigidbody>();
        contents.meshes.push_back(
            {renderer, filter->sharedMesh,
             Matrix4::Placement(transform.Position(), transform.Rotation(), transform.LossyScale()),
             body != nullptr && body->IsActiveAndEnabled()});
    }
    for (Transform* child : object.GetTransform().Children()) {
        Visit(child->GetGameObject(), contents);
    }
}

}  // namespace

SceneContents SceneContents::Collect(Runtime& runtime) {
    SceneContents contents;
    for (Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()}) {
        for (GameObject* root : scene->RootObjects()) {
            Visit(*root, contents);
        }
    }
    return contents;
}

std::vector<Canvas*> SceneContents::CanvasesTopmostFirst() const {
    return {canvases.rbegin(), canvases.rend()};
}

}  // namespace frogjump::platform
