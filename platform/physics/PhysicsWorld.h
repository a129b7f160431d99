#pragma once

#include <memory>

#include "platform/math/Vector3.h"

class btDiscreteDynamicsWorld;

namespace frogjump::platform {

// Rigid-body physics on Bullet. The runtime calls Step at a fixed 50 Hz; after each step the
// contact and trigger callbacks of the step are delivered to the components involved.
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
    struct Bullet;
    std::unique_ptr<Bullet> _bullet;
};

}  // namespace frogjump::platform
