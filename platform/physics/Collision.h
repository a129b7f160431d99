#pragma once

#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace frogjump::platform {

class Collider;
class GameObject;
class Rigidbody;

// One point where two colliders touch, as seen by the collider that receives the callback.
struct ContactPoint {
    // On the surface of the other collider, in world space.
    Vector3 point;
    // Unit normal in world space, pointing from the other collider towards this one.
    Vector3 normal;
    // Distance between the surfaces; negative while they overlap.
    float separation = 0;
};

// The contact record handed to OnCollisionEnter and OnCollisionExit: the other side of the
// contact. It holds handles, so it may be kept after the callback; they read none once the
// other side is destroyed.
struct Collision {
    Ref<Collider> collider;
    Ref<GameObject> gameObject;
    // The other collider's rigid body; none for a static collider.
    Ref<Rigidbody> rigidbody;
    // Velocity of the other object relative to this one, taken before the step that made the
    // contact (the impact speed), or at the end of the step for a contact that ends.
    Vector3 relativeVelocity;
    // The touching points; empty when the contact ends.
    std::vector<ContactPoint> contacts;
};

}  // namespace frogjump::platform
