#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace frogjump::platform {

class GameObject;

// A set of game objects loaded together. A scene owns its objects; the hierarchy between them is
// kept by their Transforms. Objects of a scene that has not woken yet (while it is being built,
// or the store of templates) receive no lifecycle calls.
class Scene {
  public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return _name; }
    bool IsAwake() const { return _awake; }

    GameObject& CreateObject(std::string name);
    std::vector<GameObject*> RootObjects() const;
    // The first active object with this name, or none.
    GameObject* Find(std::string_view name) const;
    size_t ObjectCount() const { return _objects.size(); }

  private:
    friend class Runtime;
    friend class Transform;

    // Wakes every active object, in creation order, before anything starts.
    void Wake();
    // Moves `root` and everything below it into `destination`.
    void Adopt(GameObject& root, Scene& destination);
    void RemoveDestroyed();
    std::vector<std::unique_ptr<GameObject>>& Objects() { return _objects; }

    std::string _name;
    bool _awake = false;
    std::vector<std::unique_ptr<GameObject>> _objects;
};

}  // namespace frogjump::platform
