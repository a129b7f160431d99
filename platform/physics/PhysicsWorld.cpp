#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

namespace frogjump::platform {

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

PhysicsWorld::PhysicsWorld() : _bullet(std::make_unique<Bullet>()) {
    SetGravity({0, -9.81f, 0});
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float seconds) {
    _bullet->world.stepSimulation(seconds, 0, seconds);
}

Vector3 PhysicsWorld::Gravity() const {
    btVector3 gravity = _bullet->world.getGravity();
    return {gravity.x(), gravity.y(), gravity.z()};
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    _bullet->world.setGravity(btVector3(gravity.x, gravity.y, gravity.z));
}

}  // namespace frogjump::platform
