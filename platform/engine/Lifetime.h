#pragma once

namespace frogjump::platform {

class GameObject;
class Component;

// Destruction happens at the end of the current frame: OnDisable, then OnDestroy, then the
// object is freed and handles to it read as none.
void Destroy(GameObject& object);
void Destroy(Component& component);
// Moves the object's root, with everything under it, out of the scene so that later scene loads
// keep it.
void DontDestroyOnLoad(GameObject& object);

}  // namespace frogjump::platform
