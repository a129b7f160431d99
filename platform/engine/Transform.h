#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace frogjump::platform {

// Told when an object's world placement changes; the physics body of the object listens.
class TransformListener {
  public:
    virtual void OnTransformChanged() = 0;

  protected:
    ~TransformListener() = default;
};

// Placement of an object: local position, rotation and scale relative to its parent, and the
// ordered list of its children (the sibling order is also the UI's drawing order).
class Transform : public Component {
  public:
    Vector3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 position);
    Quaternion LocalRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion rotation);
    Vector3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vector3 scale);
    Vector3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    // Turns about the object's own axes.
    void Rotate(Vector3 eulerDegrees);

    Vector3 Position() const;
    void SetPosition(Vector3 position);
    Quaternion Rotation() const;
    void SetRotation(Quaternion rotation);
    // World scale as the product of the scales up the hierarchy (rotation shear ignored).
    Vector3 LossyScale() const;
    Vector3 TransformPoint(Vector3 localPoint) const;
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;

    Transform* Parent() const { return _parent; }
    // Keeps the world placement when asked to, otherwise the local one.
    void SetParent(Transform* parent, bool keepWorldPlacement = true);
    const std::vector<Transform*>& Children() const { return _children; }
    int ChildCount() const { return static_cast<int>(_children.size()); }
    Transform& GetChild(int index) const { return *_children.at(index); }
    // The direct child with this name, or none.
    Transform* Find(std::string_view name) const;
    int SiblingIndex() const;
    void SetAsLastSibling();
    Transform& Root();

    void SetListener(TransformListener* listener) { _listener = listener; }
    // Placement written back by the physics step: does not echo to this object's listener.
    void SetWorldPoseFromPhysics(Vector3 position, Quaternion rotation);

  private:
    friend class GameObject;
    friend class Runtime;
    void NotifyChanged(const TransformListener* except = nullptr);

    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::One();
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    TransformListener* _listener = nullptr;
};

}  // namespace frogjump::platform
