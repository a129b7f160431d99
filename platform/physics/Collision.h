#pragma once

#include <vector>

#include "platform/math/Vector3.h"

namespace frogjump::platform {

class Collider;
class GameObject;

struct ContactPoint {
    Vector3 point;
    // Points from the other collider towards the receiver.
    Vector3 normal;
    float separation;
};

// The contact record handed to OnCollisionEnter/Exit: what the receiver touched, and how.
struct Collision {
    Collider* collider;
    GameObject* gameObject;
    std::vector<ContactPoint> contacts;
    // Velocity of the receiver relative to the other object.
    Vector3 relativeVelocity;
};

}  // namespace frogjump::platform
