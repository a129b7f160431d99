#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

class btCollisionObject;
class btCollisionShape;

namespace frogjump::platform {

class Rigidbody;

struct PhysicMaterial {
    float friction = 0.6f;
    // 0: no bounce; 1: a perfectly elastic bounce.
    float bounciness = 0.0f;
};

// A collision shape on an object. On its own it is static; with a Rigidbody on the same object
// it is the body's shape. It follows the object's world placement and scale.
class Collider : public Component, private TransformListener {
  public:
    bool isTrigger = false;
    PhysicMaterial material;

    Collider();
    ~Collider() override;

    static constexpr auto Settings() {
        return std::tuple{&Collider::isTrigger, &Collider::material};
    }

    btCollisionShape& Shape();
    // Re-reads the settings into Bullet (after a change of size or material while active).
    void Refresh();

  protected:
    virtual std::unique_ptr<btCollisionShape> MakeShape() const = 0;
    virtual Vector3 Center() const = 0;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    void OnTransformChanged() override;
    // Moves the Bullet object to the Transform's placement and scale.
    void SyncFromTransform();
    btCollisionObject* BulletObject() const;

    std::unique_ptr<btCollisionShape> _shape;
    // The static object of a collider without a Rigidbody.
    std::unique_ptr<btCollisionObject> _static;
    Rigidbody* _body = nullptr;
};

}  // namespace frogjump::platform
