/*
 * Validates and stores a box's size and supplies the unit cube that the base class scales to it; a
 * rejected size leaves the old one in place.
 */
#include "platform/physics/BoxCollider.h"

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <stdexcept>

namespace frogjump::platform {

void BoxCollider::SetSize(Vector3 size) {
    for (float extent : {size.x, size.y, size.z}) {
        if (!std::isfinite(extent) || extent <= 0) {
            throw std::invalid_argument("box collider size must be finite and positive, got " +
                                        size.ToString());
        }
    }
    _size = size;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateUnitShape() const {
    // Bullet takes half extents, so this cube has side 1.
    return std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
}

}  // namespace frogjump::platform
