#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"
#include "platform/physics/PhysicsMaterial.h"

class btCollisionObject;
class btCollisionShape;
class btRigidBody;
class btTransform;
class btVector3;

namespace frogjump::platform {

class PhysicsWorld;
class Rigidbody;

// Base of the shapes that objects collide with. A collider is in the physics world while it is
// enabled on an active object. The first collider of an object with an enabled Rigidbody moves
// with that body; any other collider is static and follows its Transform. The shape scales with
// the object's world scale. A trigger reports overlaps (OnTriggerEnter/Stay/Exit) instead of
// pushing back; contacts with other colliders are reported by OnCollisionEnter/Exit. Both go to
// the components of the collider's own object.
class Collider : public Component, private TransformListener {
  public:
    Collider();
    ~Collider() override;

    bool IsTrigger() const { return _isTrigger; }
    void SetTrigger(bool isTrigger);
    // Offset of the shape's centre from the object's origin, in the object's local space.
    Vector3 Center() const { return _center; }
    void SetCenter(Vector3 center);
    const PhysicsMaterial& Material() const { return _material; }
    void SetMaterial(PhysicsMaterial material);
    // The rigid body that moves this collider; none while it is static or out of the world.
    Rigidbody* AttachedRigidbody() const { return _rigidbody; }

  protected:
    static constexpr auto ColliderSettings() {
        return std::tuple{&Collider::_isTrigger, &Collider::_center, &Collider::_material};
    }
    void OnEnable() override;
    void OnDisable() override;
    // A shape of unit size, which the collider scales by ShapeSize() and the object's scale.
    virtual std::unique_ptr<btCollisionShape> CreateUnitShape() const = 0;
    virtual Vector3 ShapeSize() const = 0;
    // Subclasses call this when the value of ShapeSize() changes.
    void ShapeChanged();

  private:
    friend class PhysicsWorld;
    friend class Rigidbody;

    void OnTransformChanged() override;
    // Makes the Bullet object: a rigid body driven by `rigidbody`, or a static object.
    void Build(Rigidbody* rigidbody);
    // Brings the Bullet object's pose and scale up to date with the Transform.
    void SyncFromTransform();
    // Moves the Transform to where the simulation has taken the body.
    void WritePoseToTransform();
    btRigidBody* DynamicBody() const;
    btTransform CentrePose() const;
    btVector3 ShapeScaling() const;
    void ApplyTrigger();
    void ApplyMaterial();

    bool _isTrigger = false;
    // Waiting in the world's list of colliders to move before the next step.
    bool _moved = false;
    Vector3 _center;
    PhysicsMaterial _material;
    PhysicsWorld* _world = nullptr;
    Rigidbody* _rigidbody = nullptr;
    // Identifies the collider's stay in the world; orders contact pairs.
    uint64_t _serial = 0;
    std::unique_ptr<btCollisionShape> _shape;
    std::unique_ptr<btCollisionObject> _body;
};

}  // namespace frogjump::platform
