#include "platform/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <stdexcept>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace frogjump::platform {

namespace {

btVector3 ToBullet(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 ToVector(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

}  // namespace

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
    _collider = GetComponent<Collider>();
    if (_collider == nullptr) {
        throw std::logic_error("Rigidbody on '" + GetGameObject().Name() + "' needs a Collider");
    }
    // A collider that went first is static until now.
    if (_collider->_static) {
        _collider->OnDisable();
    }
    auto* motion = new btDefaultMotionState();
    _body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(_mass, motion, &_collider->Shape()));
    _body->setUserPointer(_collider);
    _collider->_body = this;
    _collider->Refresh();
    SetMass(_mass);
    ApplyConstraints();
    GetTransform().SetListener(this);
    Runtime::Current().GetPhysics().Add(*_body, true);
    if (!useGravity) {
        _body->setGravity(btVector3(0, 0, 0));
    }
}

void Rigidbody::OnDisable() {
    GetTransform().SetListener(nullptr);
    Runtime::Current().GetPhysics().Remove(*_body);
    delete _body->getMotionState();
    _body.reset();
    _collider->_body = nullptr;
}

void Rigidbody::SetMass(float mass) {
    if (!(mass > 0)) {
        throw std::invalid_argument("a rigid body's mass must be positive");
    }
    _mass = mass;
    if (_body) {
        btVector3 inertia(0, 0, 0);
        _collider->Shape().calculateLocalInertia(mass, inertia);
        _body->setMassProps(mass, inertia);
        _body->updateInertiaTensor();
    }
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    _constraints = constraints;
    if (_body) {
        ApplyConstraints();
    }
}

void Rigidbody::ApplyConstraints() {
    if (_constraints == RigidbodyConstraints::FreezeRotation) {
        _body->setAngularFactor(0);
        _body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        _body->setAngularFactor(1);
    }
}

Vector3 Rigidbody::Velocity() const {
    return _body ? ToVector(_body->getLinearVelocity()) : Vector3{};
}

void Rigidbody::SetVelocity(Vector3 velocity) {
    _body->activate(true);
    _body->setLinearVelocity(ToBullet(velocity));
}

Vector3 Rigidbody::AngularVelocity() const {
    return _body ? ToVector(_body->getAngularVelocity()) : Vector3{};
}

void Rigidbody::AddForce(Vector3 impulse, ForceMode) {
    // A sleeping body ignores impulses.
    _body->activate(true);
    _body->applyCentralImpulse(ToBullet(impulse));
}

void Rigidbody::OnTransformChanged() {
    Runtime::Current().GetPhysics().MarkMoved(*_collider);
}

void Rigidbody::WritePoseToTransform() {
    const btTransform& pose = _body->getWorldTransform();
    btQuaternion rotation = pose.getRotation();
    Quaternion worldRotation{rotation.x(), rotation.y(), rotation.z(), rotation.w()};
    Vector3 center =
        worldRotation * Vector3::Scale(_collider->Center(), GetTransform().LossyScale());
    GetTransform().SetWorldPoseFromPhysics(ToVector(pose.getOrigin()) - center, worldRotation);
}

}  // namespace frogjump::platform
