/*
 * Copies an object tree in two phases. CopyInto recursively creates objects, clones components and
 * records each original with its copy, while the clone context collects the copied handles.
 * Instantiate then retargets those handles and, with the tree complete, starts the lifecycle
 * calls.
 */
#include "platform/engine/CloneContext.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"

namespace frogjump::platform {

GameObject& GameObject::Instantiate(const GameObject& original, Transform* parent) {
    Scene& scene = parent ? parent->GetGameObject().GetScene() : Runtime::Current().ActiveScene();
    GameObject* copy;
    {
        // The context closes before the copy wakes, so handles copied by Awake or OnEnable are not
        // recorded.
        CloneContext context;
        copy = &original.CopyInto(scene, parent, context);
        context.RetargetHandles();
    }
    if (parent != nullptr) {
        parent->NotifyChanged();
    }
    copy->RefreshSubtreeLifecycle();
    return *copy;
}

// Builds the copy without any lifecycle call: the copy wakes only once it is complete.
GameObject& GameObject::CopyInto(Scene& scene, Transform* parent, CloneContext& context) const {
    GameObject& copy = scene.CreateObject(_name);
    copy._activeSelf = _activeSelf;
    context.Map(*this, copy);
    // Transforms are mapped as well, since a handle may name an object's Transform instead of the
    // object.
    context.Map(*_transform, *copy._transform);

    Transform& copyTransform = *copy._transform;
    copyTransform._localPosition = _transform->_localPosition;
    copyTransform._localRotation = _transform->_localRotation;
    copyTransform._localScale = _transform->_localScale;
    copyTransform._enabled = _transform->_enabled;
    if (parent != nullptr) {
        copyTransform._parent = parent;
        parent->_children.push_back(&copyTransform);
    }

    for (const auto& component : _components) {
        // The new object already made its own Transform, whose values were copied above.
        if (component.get() == _transform || component->_destroyed) {
            continue;
        }
        // The concrete type is not known here; the function stored when the component was added
        // creates the right one.
        std::unique_ptr<Component> cloned = component->_clone(*component);
        cloned->_gameObject = &copy;
        cloned->_clone = component->_clone;
        cloned->_enabled = component->_enabled;
        context.Map(*component, *cloned);
        copy._components.push_back(std::move(cloned));
    }
    for (Transform* child : _transform->Children()) {
        child->GetGameObject().CopyInto(scene, &copyTransform, context);
    }
    return copy;
}

}  // namespace frogjump::platform
