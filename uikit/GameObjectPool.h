#pragma once

#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace frogjump::uikit {

// Keeps inactive copies of one template object for reuse. Objects handed out by Spawn belong to
// the caller until it gives them back with Recycle; the pool holds only the free ones.
class GameObjectPool {
  public:
    explicit GameObjectPool(platform::GameObject& prefab) : _prefab(prefab) {}

    // The most recently recycled object, activated; a new copy of the template (at the top level
    // of the scene, in the template's saved active state) when none is free.
    platform::GameObject& Spawn();
    // Deactivates `obj` and keeps it for the next Spawn; it keeps its parent.
    void Recycle(platform::GameObject& obj);
    // Destroys the free objects; objects handed out are left alone. Called when the pool's owner
    // goes, after which the pool is not used again.
    void DestroyAll();

  private:
    platform::Ref<platform::GameObject> _prefab;
    // Last in, first out.
    std::vector<platform::Ref<platform::GameObject>> _pool;
};

}  // namespace frogjump::uikit
