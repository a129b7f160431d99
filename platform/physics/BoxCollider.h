#pragma once

#include "platform/physics/Collider.h"

namespace frogjump::platform {

class BoxCollider : public Collider {
  public:
    Vector3 size = Vector3::One();
    Vector3 center = Vector3::Zero();

    static constexpr auto Settings() {
        return std::tuple{&BoxCollider::isTrigger, &BoxCollider::material, &BoxCollider::size,
                          &BoxCollider::center};
    }

  protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    Vector3 Center() const override { return center; }
};

}  // namespace frogjump::platform
