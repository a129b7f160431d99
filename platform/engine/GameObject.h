#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace frogjump::platform {

class Scene;

// A named object in a scene: a Transform plus any number of components.
class GameObject : public Object {
  public:
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    Transform& GetTransform() { return *_transform; }
    const Transform& GetTransform() const { return *_transform; }
    Scene& GetScene() const { return *_scene; }

    bool IsActiveSelf() const { return _activeSelf; }
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);

    // Adds a component; on an active object of a running scene it wakes and enables at once.
    template <class T>
    T& AddComponent();
    template <class T>
    T* GetComponent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // Creates an object at the top level of the active scene.
    static GameObject& Create(std::string name);
    // Copies an object with its children and components: component settings are copied, all
    // other state starts fresh, and references into the copied tree point at the copies. The
    // copy goes to the top level of the active scene, or under `parent` keeping its local
    // placement; it wakes at once if it is active.
    static GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    // The first active object with this name in any loaded scene, or none.
    static GameObject* Find(std::string_view name);

  private:
    friend class Scene;
    friend class Component;
    friend class Transform;
    friend class Runtime;
    friend class PhysicsWorld;

    GameObject(std::string name, Scene& scene);
    Component& Attach(std::unique_ptr<Component> component, Component::CloneFunction clone);
    void RefreshSubtreeLifecycle();
    GameObject& CopyInto(Scene& scene, Transform* parent, class CloneContext& context) const;
    // Marks the subtree destroyed and runs OnDisable and OnDestroy; the scene frees it later.
    void RunDestroy();
    bool IsRunning() const;

    std::string _name;
    Scene* _scene;
    bool _activeSelf = true;
    bool _destroyQueued = false;
    Transform* _transform;
    std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
std::unique_ptr<Component> CloneComponent(const Component& original) {
    auto copy = std::make_unique<T>();
    const T& source = static_cast<const T&>(original);
    std::apply([&](auto... member) { ((copy.get()->*member = source.*member), ...); },
               T::Settings());
    return copy;
}

template <class T>
T& GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    static_assert(!std::is_same_v<T, Transform>, "every object already has a Transform");
    return static_cast<T&>(Attach(std::make_unique<T>(), &CloneComponent<T>));
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& component : _components) {
        if (auto* match = dynamic_cast<T*>(component.get());
            match != nullptr && !component->_destroyed) {
            return match;
        }
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}

}  // namespace frogjump::platform
