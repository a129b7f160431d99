/*
 * Holds the mass, constraint and gravity settings of a moving body and passes them to Bullet while
 * a body exists. The link is _collider, set by PhysicsWorld: when it is null, setters of settings
 * just store the value, and ApplyTo transfers all of them to a body built later. Velocities and
 * forces have no stored copy, so without a body they go through BodyFor and are dropped with a
 * warning. Enabling or disabling the component makes the world work out again which collider is
 * dynamic.
 */
#include "platform/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

void Rigidbody::SetMass(float mass) {
    // NaN would pass the `mass <= 0` test, hence the separate finite check. Zero is refused
    // because Bullet treats a body without mass as static. The throw comes before the assignment,
    // so the old mass survives a failure.
    if (!std::isfinite(mass) || mass <= 0) {
        throw std::invalid_argument(
            fmt::format("rigid body mass must be finite and positive, got {}", mass));
    }
    _mass = mass;
    if (btRigidBody* body = _collider ? _collider->DynamicBody() : nullptr) {
        ApplyMass(*body);
    }
}

Vector3 Rigidbody::Velocity() const {
    return _collider ? FromBullet(_collider->DynamicBody()->getLinearVelocity()) : Vector3::Zero();
}

void Rigidbody::SetVelocity(Vector3 velocity) {
    if (btRigidBody* body = BodyFor("setting its velocity")) {
        body->setLinearVelocity(ToBullet(velocity));
        // Bullet does not move a sleeping body, so the new velocity would have no effect without
        // waking it.
        body->activate(true);
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    return _collider ? FromBullet(_collider->DynamicBody()->getAngularVelocity()) : Vector3::Zero();
}

void Rigidbody::SetAngularVelocity(Vector3 radiansPerSecond) {
    if (btRigidBody* body = BodyFor("setting its angular velocity")) {
        // The angular factor is 0 while rotation is frozen, so a requested spin of (0, 3, 0)
        // becomes zero; otherwise it is 1 and the spin passes unchanged.
        body->setAngularVelocity(ToBullet(radiansPerSecond) * body->getAngularFactor());
        body->activate(true);
    }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    btRigidBody* body = BodyFor("a force");
    if (body == nullptr) {
        return;
    }
    // A sleeping body ignores forces and impulses.
    body->activate(true);
    // On a mass of 2, an impulse of 10 changes the velocity by 5 at once, while a force of 10 over
    // a step of 0.02 s changes it by 0.1.
    if (mode == ForceMode::Impulse) {
        body->applyCentralImpulse(ToBullet(force));
    } else {
        body->applyCentralForce(ToBullet(force));
    }
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    _constraints = constraints;
    if (btRigidBody* body = _collider ? _collider->DynamicBody() : nullptr) {
        ApplyConstraints(*body);
    }
}

void Rigidbody::SetUseGravity(bool useGravity) {
    _useGravity = useGravity;
    if (btRigidBody* body = _collider ? _collider->DynamicBody() : nullptr) {
        ApplyGravity(*body);
        // Wakes a body at rest so that the changed gravity can act on it.
        body->activate(true);
    }
}

// Enabling and disabling make the same call because RefreshBodies reads the component's current
// state itself: a disabled rigid body leaves its collider static.
void Rigidbody::OnEnable() {
    Runtime::Current().GetPhysics().RefreshBodies(GetGameObject());
}

void Rigidbody::OnDisable() {
    Runtime::Current().GetPhysics().RefreshBodies(GetGameObject());
}

btRigidBody* Rigidbody::BodyFor(std::string_view action) const {
    if (_collider == nullptr) {
        Log::Warning(
            fmt::format("Rigidbody of '{}' is not simulated (disabled or without an "
                        "enabled collider): {} is ignored",
                        GetGameObject().Name(), action));
        return nullptr;
    }
    return _collider->DynamicBody();
}

void Rigidbody::ApplyTo(btRigidBody& body) const {
    ApplyMass(body);
    ApplyConstraints(body);
    ApplyGravity(body);
}

// Inertia depends on both mass and shape, so it is derived again on each change. The last call
// brings the world-space tensor in line with the new values for the body's current rotation.
void Rigidbody::ApplyMass(btRigidBody& body) const {
    btVector3 inertia;
    body.getCollisionShape()->calculateLocalInertia(_mass, inertia);
    body.setMassProps(_mass, inertia);
    body.updateInertiaTensor();
}

void Rigidbody::ApplyConstraints(btRigidBody& body) const {
    if (_constraints == RigidbodyConstraints::FreezeRotation) {
        // The angular factor stops the solver from turning the body; the spin it already has
        // must go too.
        body.setAngularFactor(0);
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body.setAngularFactor(1);
    }
}

// Bullet's world sets its own gravity on bodies when they are added and when world gravity
// changes. The flag exempts this body, so the zero set here is not overwritten.
void Rigidbody::ApplyGravity(btRigidBody& body) const {
    if (_useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBullet(Runtime::Current().GetPhysics().Gravity()));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

}  // namespace frogjump::platform
