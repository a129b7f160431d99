#pragma once

#include "platform/physics/Collider.h"

namespace frogjump::platform {

// A box collider: `Size` is its extent along the object's local axes before the object's scale.
class BoxCollider : public Collider {
  public:
    static constexpr auto Settings() {
        return std::tuple_cat(ColliderSettings(), std::tuple{&BoxCollider::_size});
    }

    Vector3 Size() const { return _size; }
    // Fails with std::invalid_argument unless every extent is finite and greater than zero.
    void SetSize(Vector3 size);

  protected:
    std::unique_ptr<btCollisionShape> CreateUnitShape() const override;
    Vector3 ShapeSize() const override { return _size; }

  private:
    Vector3 _size = Vector3::One();
};

}  // namespace frogjump::platform
