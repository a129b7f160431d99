/*
 * Implements the object side of the lifecycle: a change of activity, a new component or a
 * destruction is passed on to the components concerned. Changes that affect a whole subtree visit
 * an object's own components first and then recurse through the children of its Transform. Whether
 * an object counts as active depends on its ancestors too.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"

namespace frogjump::platform {

GameObject::GameObject(std::string name, Scene& scene) : _name(std::move(name)), _scene(&scene) {
    auto transform = std::make_unique<Transform>();
    _transform = transform.get();
    // The Transform is wired up by hand rather than through Attach, so constructing an object
    // makes no lifecycle call.
    transform->_gameObject = this;
    _components.push_back(std::move(transform));
}

bool GameObject::IsActiveInHierarchy() const {
    for (const Transform* node = _transform; node != nullptr; node = node->Parent()) {
        // One inactive ancestor is enough: an active button under a hidden dialog is inactive.
        if (!node->GetGameObject()._activeSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) {
        return;
    }
    _activeSelf = active;
    RefreshSubtreeLifecycle();
}

GameObject& GameObject::Create(std::string name) {
    return Runtime::Current().ActiveScene().CreateObject(std::move(name));
}

GameObject* GameObject::Find(std::string_view name) {
    Runtime& runtime = Runtime::Current();
    if (GameObject* found = runtime.ActiveScene().Find(name)) {
        return found;
    }
    // Objects in the active scene win over persistent ones of the same name. Templates are not
    // searched.
    return runtime.PersistentScene().Find(name);
}

Component& GameObject::Attach(std::unique_ptr<Component> component,
                              Component::CloneFunction clone) {
    Component& added = *component;
    added._gameObject = this;
    added._clone = clone;
    _components.push_back(std::move(component));
    // Must come last: it can run Awake, which may already use the owner and look up components
    // through it.
    added.RefreshLifecycle();
    return added;
}

void GameObject::RefreshSubtreeLifecycle() {
    // By index: a lifecycle call may add components or children while we walk.
    for (size_t i = 0; i < _components.size(); ++i) {
        _components[i]->RefreshLifecycle();
    }
    for (size_t i = 0; i < _transform->Children().size(); ++i) {
        _transform->Children()[i]->GetGameObject().RefreshSubtreeLifecycle();
    }
}

void GameObject::RunDestroy() {
    if (_destroyQueued) {
        // An object can be reached twice, for example when both it and its parent are destroyed in
        // one frame.
        return;
    }
    _destroyQueued = true;
    for (size_t i = 0; i < _components.size(); ++i) {
        _components[i]->RunDestroy();
    }
    for (size_t i = 0; i < _transform->Children().size(); ++i) {
        _transform->Children()[i]->GetGameObject().RunDestroy();
    }
}

bool GameObject::IsRunning() const {
    return _scene->IsAwake();
}

}  // namespace frogjump::platform
