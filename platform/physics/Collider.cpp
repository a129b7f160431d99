/*
 * Keeps a Bullet collision object in step with its object's Transform. Enabling and disabling add
 * the collider to the physics world and remove it, while changes of centre, size or Transform just
 * mark it there as moved. Build makes the Bullet object, SyncFromTransform carries Transform
 * changes into it, and WritePoseToTransform carries the simulated pose back. Build must run first,
 * as the other two use _body without a check.
 */
#include "platform/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace frogjump::platform {

namespace {
// Bullet rescales a shape relative to its previous scale, so a zero scale would poison every
// later one; a vanishing scale is held at this instead.
constexpr float MIN_SCALE = 1e-3f;
}  // namespace

Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::SetTrigger(bool isTrigger) {
    _isTrigger = isTrigger;
    // Without a body the stored flag is enough, because Build applies it.
    if (_body) {
        ApplyTrigger();
    }
}

void Collider::SetCenter(Vector3 center) {
    _center = center;
    ShapeChanged();
}

void Collider::SetMaterial(PhysicsMaterial material) {
    _material = material;
    if (_body) {
        ApplyMaterial();
    }
}

void Collider::OnEnable() {
    Runtime::Current().GetPhysics().Add(*this);
}

void Collider::OnDisable() {
    Runtime::Current().GetPhysics().Remove(*this);
}

void Collider::ShapeChanged() {
    if (_world != nullptr) {
        _world->MarkMoved(*this);
    }
}

void Collider::OnTransformChanged() {
    // Only the first collider of an object listens to its Transform; it speaks for all of them.
    for (const auto& component : GetGameObject().Components()) {
        auto* collider = dynamic_cast<Collider*>(component.get());
        if (collider != nullptr && collider->_world != nullptr) {
            collider->_world->MarkMoved(*collider);
        }
    }
}

void Collider::Build(Rigidbody* rigidbody) {
    if (!_shape) {
        _shape = CreateUnitShape();
    }
    _shape->setLocalScaling(ShapeScaling());
    _rigidbody = rigidbody;
    if (rigidbody != nullptr) {
        // The Bullet object holds a raw pointer to the shape, so _shape must outlive _body.
        auto body = std::make_unique<btRigidBody>(rigidbody->_mass, nullptr, _shape.get());
        rigidbody->ApplyTo(*body);
        _body = std::move(body);
    } else {
        _body = std::make_unique<btCollisionObject>();
        _body->setCollisionShape(_shape.get());
        _body->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // As Bullet does for its own static bodies: a resting body on a static one may sleep.
        _body->setActivationState(ISLAND_SLEEPING);
    }
    // ContactTracker::Collect casts this pointer straight back to Collider*.
    _body->setUserPointer(this);
    _body->setWorldTransform(CentrePose());
    ApplyTrigger();
    ApplyMaterial();
}

void Collider::SyncFromTransform() {
    btVector3 scaling = ShapeScaling();
    bool rescaled = scaling != _shape->getLocalScaling();
    if (rescaled) {
        _shape->setLocalScaling(scaling);
    }
    btTransform pose = CentrePose();
    _body->setWorldTransform(pose);
    if (btRigidBody* body = DynamicBody()) {
        // Bullet keeps a separate interpolation pose, which would otherwise stay at the old place.
        body->setInterpolationWorldTransform(pose);
        if (rescaled) {
            // A body's inertia depends on its shape's dimensions, so a rescale calls for the mass
            // to be applied again.
            _rigidbody->ApplyMass(*body);
        }
        // A sleeping body would otherwise not react to its new pose.
        body->activate(true);
    }
}

void Collider::WritePoseToTransform() {
    const btTransform& pose = _body->getWorldTransform();
    Quaternion rotation = FromBullet(pose.getRotation());
    // The body sits at the shape's centre, not the object's origin. With centre (0, 1, 0), scale
    // (1, 2, 1) and no rotation, a body at (0, 5, 0) puts the Transform at (0, 3, 0).
    Vector3 centreOffset = rotation * Vector3::Scale(_center, GetTransform().LossyScale());
    GetTransform().SetWorldPoseFromPhysics(FromBullet(pose.getOrigin()) - centreOffset, rotation);
}

btRigidBody* Collider::DynamicBody() const {
    // The cast holds because Build creates a btRigidBody whenever it is given a rigidbody.
    return _rigidbody != nullptr ? static_cast<btRigidBody*>(_body.get()) : nullptr;
}

btTransform Collider::CentrePose() const {
    const Transform& transform = GetTransform();
    btQuaternion rotation = ToBullet(transform.Rotation());
    rotation.normalize();
    return btTransform(rotation, ToBullet(transform.TransformPoint(_center)));
}

btVector3 Collider::ShapeScaling() const {
    Vector3 scale = GetTransform().LossyScale();
    auto extent = [](float size, float factor) {
        // A mirrored object keeps a positive extent: size 2 with factor -1.5 gives 3, and factor 0
        // gives MIN_SCALE.
        return std::max(size * std::abs(factor), MIN_SCALE);
    };
    Vector3 size = ShapeSize();
    return {extent(size.x, scale.x), extent(size.y, scale.y), extent(size.z, scale.z)};
}

void Collider::ApplyTrigger() {
    // Changes just the one bit, so the static flag set in Build survives.
    int flags = _body->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    _body->setCollisionFlags(_isTrigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                        : flags);
}

void Collider::ApplyMaterial() {
    _body->setFriction(_material.friction);
    _body->setRestitution(_material.bounciness);
}

}  // namespace frogjump::platform
