#include "platform/engine/Scene.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace frogjump::platform {

Scene::Scene(std::string name) : _name(std::move(name)) {}

Scene::~Scene() = default;

GameObject& Scene::CreateObject(std::string name) {
    _objects.push_back(std::unique_ptr<GameObject>(new GameObject(std::move(name), *this)));
    return *_objects.back();
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& object : _objects) {
        if (object->GetTransform().Parent() == nullptr && !object->_destroyQueued) {
            roots.push_back(object.get());
        }
    }
    return roots;
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& object : _objects) {
        if (object->Name() == name && !object->_destroyQueued && object->IsActiveInHierarchy()) {
            return object.get();
        }
    }
    return nullptr;
}

void Scene::Wake() {
    _awake = true;
    // Over the roots as they were: a waking object may move its tree out of this scene (to
    // survive loads), which would shift an index walk past the next root. Objects created while
    // waking wake as they are made, since the scene is already awake.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* root : RootObjects()) {
        roots.emplace_back(root);
    }
    for (const Ref<GameObject>& root : roots) {
        if (root) {
            root->RefreshSubtreeLifecycle();
        }
    }
}

void Scene::Adopt(GameObject& root, Scene& destination) {
    if (&destination == this) {
        return;
    }
    std::vector<GameObject*> subtree{&root};
    for (size_t i = 0; i < subtree.size(); ++i) {
        for (Transform* child : subtree[i]->GetTransform().Children()) {
            subtree.push_back(&child->GetGameObject());
        }
    }
    for (GameObject* object : subtree) {
        auto owned = std::find_if(_objects.begin(), _objects.end(),
                                  [&](const auto& candidate) { return candidate.get() == object; });
        destination._objects.push_back(std::move(*owned));
        _objects.erase(owned);
        object->_scene = &destination;
    }
}

void Scene::RemoveDestroyed() {
    std::erase_if(_objects, [](const auto& object) { return object->_destroyQueued; });
}

}  // namespace frogjump::platform
