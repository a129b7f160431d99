#include "platform/physics/BoxCollider.h"

#include <btBulletDynamicsCommon.h>

namespace frogjump::platform {

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape() const {
    auto shape = std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f);
    // Bullet's default margin rounds corners by 4 cm, which a 1-unit box notices.
    shape->setMargin(0.005f);
    return shape;
}

}  // namespace frogjump::platform
