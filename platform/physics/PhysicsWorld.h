#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/physics/Collision.h"

class btCollisionObject;

namespace frogjump::platform {

class Collider;
class Rigidbody;

// Rigid-body physics on Bullet. The runtime calls Step at a fixed 50 Hz. After each step the
// contacts of the step are compared with those of the step before, and the begin/end and
// enter/stay/exit callbacks are delivered to the live components of both objects. Static
// colliders cost nothing per step unless they moved.
class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void Step(float seconds);

    Vector3 Gravity() const;
    void SetGravity(Vector3 gravity);

  private:
    friend class Collider;
    friend class Rigidbody;
    struct Bullet;
    using Pair = std::pair<const btCollisionObject*, const btCollisionObject*>;

    void Add(btCollisionObject& object, bool isBody);
    // Removes the object and ends every contact it had.
    void Remove(btCollisionObject& object);
    void MarkMoved(Collider& collider);
    void SyncMoved();
    std::map<Pair, Collision> TouchingPairs() const;
    void Deliver(const std::map<Pair, Collision>& now);
    void Begin(const Pair& pair, const Collision& contact);
    void Stay(const Pair& pair);
    void End(const Pair& pair);

    std::unique_ptr<Bullet> _bullet;
    std::vector<Collider*> _moved;
    std::map<Pair, Collision> _touching;
};

}  // namespace frogjump::platform
