/*
 * Flattens the object trees of the active and persistent scenes into plain lists for drawing.
 * Collect sends Visit down from each root object; Visit picks out the camera, the canvases and the
 * placed meshes as it goes, and Collect sorts the canvases once both scenes are in. Signature then
 * turns the camera and meshes into words to compare with another frame's. The lists hold raw
 * pointers to components, so they must not be used after the objects they were collected from are
 * gone.
 */
#include "platform/frontend/desktop/SceneContents.h"

#include <cstring>
#include <functional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"

namespace frogjump::platform {

namespace {

// One pass over the object's components: long courses have many objects, and asking for each
// kind of component separately would walk the list once per kind.
void Visit(GameObject& object, SceneContents& contents) {
    // Leaving here also skips the children, so an inactive parent hides its whole subtree and the
    // object's own flag is enough to test.
    if (!object.IsActiveSelf()) {
        return;
    }
    const MeshRenderer* renderer = nullptr;
    const MeshFilter* filter = nullptr;
    bool dynamic = false;
    for (const auto& component : object.Components()) {
        Component* part = component.get();
        // A mesh holder has nothing to enable; every other part counts only while enabled.
        if (auto* found = dynamic_cast<MeshFilter*>(part)) {
            filter = found;
        } else if (!part->IsActiveAndEnabled()) {
            continue;
        } else if (auto* found = dynamic_cast<MeshRenderer*>(part)) {
            renderer = found;
        } else if (dynamic_cast<Rigidbody*>(part) != nullptr) {
            dynamic = true;
        } else if (auto* camera = dynamic_cast<Camera*>(part)) {
            // The first enabled camera met stays; as the active scene is walked first, its camera
            // wins over one in the persistent scene.
            contents.camera = contents.camera ? contents.camera : camera;
        } else if (auto* canvas = dynamic_cast<Canvas*>(part)) {
            contents.canvases.push_back(canvas);
        }
    }
    // Checked after the loop because the filter and the renderer may come in either order.
    if (renderer != nullptr && filter != nullptr && filter->sharedMesh != nullptr) {
        const Transform& transform = object.GetTransform();
        contents.meshes.push_back(
            {renderer, filter->sharedMesh,
             Matrix4::Placement(transform.Position(), transform.Rotation(), transform.LossyScale()),
             dynamic});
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
    Canvas::SortForDrawing(contents.canvases);
    return contents;
}

// The canvases are left out, so a change in the UI alone gives the same signature. Without a
// camera only the meshes add words.
std::vector<std::uint32_t> SceneContents::Signature() const {
    std::vector<std::uint32_t> bits;
    // memcpy rather than std::bit_cast, which the browser build's standard library lacks.
    auto add = [&bits](float value) {
        // Copying the bits makes the comparison exact: 0.0f and -0.0f give different words, and
        // 1.0f gives 0x3F800000.
        std::uint32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        bits.push_back(word);
    };
    auto addWord = [&bits](std::uint64_t value) {
        // The low half goes first: 0x0000000500000007 becomes 7, then 5.
        bits.push_back(static_cast<std::uint32_t>(value));
        bits.push_back(static_cast<std::uint32_t>(value >> 32));
    };
    if (camera != nullptr) {
        const Transform& place = camera->GetTransform();
        for (float value :
             {place.Position().x, place.Position().y, place.Position().z, place.Rotation().x,
              place.Rotation().y, place.Rotation().z, place.Rotation().w, camera->fieldOfView,
              camera->narrowestFullWidthAspect, camera->nearClipPlane, camera->farClipPlane}) {
            add(value);
        }
    }
    for (const MeshItem& item : meshes) {
        addWord(reinterpret_cast<std::uintptr_t>(item.mesh.get()));
        for (float value : item.placement.m) {
            add(value);
        }
        Color color = item.renderer->color;
        for (float value : {color.r, color.g, color.b, color.a}) {
            add(value);
        }
        addWord(std::hash<std::string>{}(item.renderer->texture));
        bits.push_back(item.dynamic ? 1 : 0);
    }
    return bits;
}

}  // namespace frogjump::platform
