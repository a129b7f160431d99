#include "platform/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace frogjump::platform {

namespace {

btVector3 ToBullet(Vector3 v) {
    return {v.x, v.y, v.z};
}

btTransform WorldPose(const Transform& transform, Vector3 center) {
    Quaternion rotation = transform.Rotation();
    return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                       ToBullet(transform.TransformPoint(center)));
}

}  // namespace

Collider::Collider() = default;
Collider::~Collider() = default;

btCollisionShape& Collider::Shape() {
    if (!_shape) {
        _shape = MakeShape();
    }
    return *_shape;
}

btCollisionObject* Collider::BulletObject() const {
    return _body ? static_cast<btCollisionObject*>(_body->_body.get()) : _static.get();
}

void Collider::OnEnable() {
    if (GetComponent<Rigidbody>() != nullptr) {
        return;  // the body joins the world with this shape
    }
    _static = std::make_unique<btCollisionObject>();
    _static->setCollisionShape(&Shape());
    _static->setUserPointer(this);
    Refresh();
    GetTransform().SetListener(this);
    Runtime::Current().GetPhysics().Add(*_static, false);
}

void Collider::OnDisable() {
    if (_static) {
        GetTransform().SetListener(nullptr);
        Runtime::Current().GetPhysics().Remove(*_static);
        _static.reset();
    }
}

void Collider::Refresh() {
    _shape.reset();
    btCollisionObject* object = BulletObject();
    if (object == nullptr) {
        return;
    }
    object->setCollisionShape(&Shape());
    object->setFriction(material.friction);
    object->setRestitution(material.bounciness);
    int flags = object->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(isTrigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                        : flags);
    SyncFromTransform();
    Runtime::Current().GetPhysics().MarkMoved(*this);
}

void Collider::OnTransformChanged() {
    Runtime::Current().GetPhysics().MarkMoved(*this);
}

void Collider::SyncFromTransform() {
    btCollisionObject* object = BulletObject();
    if (object == nullptr) {
        return;
    }
    Shape().setLocalScaling(ToBullet(GetTransform().LossyScale()));
    object->setWorldTransform(WorldPose(GetTransform(), Center()));
    if (btRigidBody* body = btRigidBody::upcast(object)) {
        body->getMotionState()->setWorldTransform(object->getWorldTransform());
        body->activate(true);
    }
}

}  // namespace frogjump::platform
