#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

class btRigidBody;

namespace frogjump::platform {

class Collider;

enum class RigidbodyConstraints { None, FreezeRotation };
enum class ForceMode { Impulse };

// A dynamic body; its shape is the Collider on the same object. Physics moves the object.
class Rigidbody : public Component, private TransformListener {
  public:
    bool useGravity = true;

    Rigidbody();
    ~Rigidbody() override;

    static constexpr auto Settings() {
        return std::tuple{&Rigidbody::_mass, &Rigidbody::useGravity, &Rigidbody::_constraints};
    }

    float Mass() const { return _mass; }
    void SetMass(float mass);
    RigidbodyConstraints Constraints() const { return _constraints; }
    // Freezing rotation also stops any spin the body has.
    void SetConstraints(RigidbodyConstraints constraints);
    Vector3 Velocity() const;
    void SetVelocity(Vector3 velocity);
    Vector3 AngularVelocity() const;
    // An impulse changes the velocity by impulse / mass at once.
    void AddForce(Vector3 impulse, ForceMode mode);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    friend class Collider;
    void OnTransformChanged() override;
    void ApplyConstraints();
    void WritePoseToTransform();

    float _mass = 1;
    RigidbodyConstraints _constraints = RigidbodyConstraints::None;
    Collider* _collider = nullptr;
    std::unique_ptr<btRigidBody> _body;
};

}  // namespace frogjump::platform
