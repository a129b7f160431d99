/*
 * Hands out recycled objects from the back of a list before copying the template, and takes
 * objects back by deactivating them and appending them.
 */
#include "uikit/GameObjectPool.h"

#include <stdexcept>

#include "platform/engine/Lifetime.h"

namespace frogjump::uikit {

using namespace platform;

GameObject& GameObjectPool::Spawn() {
    while (!_pool.empty()) {
        Ref<GameObject> free = _pool.back();
        // Removed before the check, so destroyed entries leave the list too and the loop always
        // ends.
        _pool.pop_back();
        // A free object destroyed meanwhile (with its parent, say) is passed over.
        if (free) {
            free->SetActive(true);
            return *free;
        }
    }
    if (!_prefab) {
        throw std::logic_error("The pool's template object no longer exists");
    }
    return GameObject::Instantiate(*_prefab);
}

void GameObjectPool::Recycle(GameObject& obj) {
    obj.SetActive(false);
    _pool.emplace_back(&obj);
}

void GameObjectPool::DestroyAll() {
    for (const Ref<GameObject>& free : _pool) {
        if (free) {
            Destroy(*free);
        }
    }
}

}  // namespace frogjump::uikit
