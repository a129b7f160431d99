#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Vector3.h"

class btDynamicsWorld;

namespace frogjump::platform {

class Collider;
class GameObject;
class Rigidbody;

// Rigid-body physics on Bullet. The runtime calls Step at a fixed rate. A step first applies the
// Transform changes made since the previous step (a static collider costs nothing in a step unless
// it moved), then simulates, writes the poses of moving bodies back to their Transforms and
// finally delivers the contact and trigger callbacks of the step to the components involved.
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
    class ContactTracker;
    struct Bullet;

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void MarkMoved(Collider& collider);
    // Gives the first collider of the object in the world a body when the object has an
    // enabled Rigidbody, makes the others static, and lets the first listen to the Transform.
    void RefreshBodies(GameObject& object);
    void Rebuild(Collider& collider, Rigidbody* rigidbody);
    void Insert(Collider& collider);
    void Extract(Collider& collider);
    void ApplyMoves();
    void WriteBackPoses();
    static void BeforeTick(btDynamicsWorld* world, float seconds);
    static void AfterTick(btDynamicsWorld* world, float seconds);

    std::unique_ptr<Bullet> _bullet;
    std::unique_ptr<ContactTracker> _contacts;
    std::vector<Collider*> _moved;
    std::vector<Collider*> _dynamic;
    uint64_t _nextSerial = 1;
};

}  // namespace frogjump::platform
