#pragma once

namespace frogjump::platform {

// Surface properties of a collider. Where two colliders touch, each value is the average of the
// two surfaces.
struct PhysicsMaterial {
    // Sliding resistance; 0 is ice.
    float friction = 0.6f;
    // Share of the approach speed kept after an impact: 0 does not bounce, 1 bounces fully.
    float bounciness = 0;
};

}  // namespace frogjump::platform
