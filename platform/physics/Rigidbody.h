#pragma once

#include <string_view>
#include <tuple>

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

class btRigidBody;

namespace frogjump::platform {

class Collider;

enum class ForceMode {
    // A push spread over the next step: the velocity changes by force / mass × step time.
    Force,
    // An instantaneous change of momentum: the velocity changes by impulse / mass.
    Impulse,
};

enum class RigidbodyConstraints {
    None,
    // The body does not turn, whatever hits it; its position stays free.
    FreezeRotation,
};

// Makes the first collider of its object a moving body under gravity and contacts; the body's
// pose is written back to the object's Transform after every step, and writing the Transform
// teleports the body. Velocities are read and written while the body is in the world (enabled,
// with an enabled collider on its object); otherwise they read zero and writes are ignored with
// a warning.
class Rigidbody : public Component {
  public:
    static constexpr auto Settings() {
        return std::tuple{&Rigidbody::_mass, &Rigidbody::_constraints, &Rigidbody::_useGravity};
    }

    float Mass() const { return _mass; }
    // Fails with std::invalid_argument unless the mass is finite and greater than zero.
    void SetMass(float mass);
    Vector3 Velocity() const;
    void SetVelocity(Vector3 velocity);
    // In radians per second about the world axes.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 radiansPerSecond);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    RigidbodyConstraints Constraints() const { return _constraints; }
    void SetConstraints(RigidbodyConstraints constraints);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool useGravity);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class Collider;
    friend class PhysicsWorld;

    // The Bullet body while simulated; otherwise logs that `action` is ignored and returns none.
    btRigidBody* BodyFor(std::string_view action) const;
    // Sets up a body built for this rigid body's collider.
    void ApplyTo(btRigidBody& body) const;
    void ApplyMass(btRigidBody& body) const;
    void ApplyConstraints(btRigidBody& body) const;
    void ApplyGravity(btRigidBody& body) const;

    float _mass = 1;
    RigidbodyConstraints _constraints = RigidbodyConstraints::None;
    bool _useGravity = true;
    // The collider this body moves, while simulated.
    Collider* _collider = nullptr;
    // Taken before each internal step; contact records report the impact speed from it.
    Vector3 _velocityBeforeStep;
};

}  // namespace frogjump::platform
