/*
 * Stores placement relative to the parent and works out world values on demand by recursing up the
 * parent chain, so nothing cached can go stale when an ancestor moves. World setters convert into
 * the parent's space and then use the local setters, which notify the listeners of the whole
 * subtree. Reparenting also keeps each child list, the owning scene and the lifecycle state in
 * step.
 */
#include "platform/engine/Transform.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace frogjump::platform {

void Transform::SetLocalPosition(Vector3 position) {
    _localPosition = position;
    NotifyChanged();
}

void Transform::SetLocalRotation(Quaternion rotation) {
    _localRotation = rotation;
    NotifyChanged();
}

void Transform::SetLocalScale(Vector3 scale) {
    _localScale = scale;
    NotifyChanged();
}

void Transform::Rotate(Vector3 eulerDegrees) {
    // The new turn is the right-hand factor, so it acts in the object's own frame; swapped, it
    // would turn about the parent's axes.
    SetLocalRotation(_localRotation * Quaternion::Euler(eulerDegrees));
}

Vector3 Transform::Position() const {
    return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 position) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(position) : position);
}

Quaternion Transform::Rotation() const {
    return _parent ? _parent->Rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(Quaternion rotation) {
    SetLocalRotation(_parent ? _parent->Rotation().Inverse() * rotation : rotation);
}

Vector3 Transform::LossyScale() const {
    return _parent ? Vector3::Scale(_parent->LossyScale(), _localScale) : _localScale;
}

Vector3 Transform::TransformPoint(Vector3 localPoint) const {
    // Scale, rotate, then offset: with position (1,0,0), scale 2 and no rotation, (3,0,0) becomes
    // (7,0,0).
    Vector3 inParent = _localRotation * Vector3::Scale(localPoint, _localScale) + _localPosition;
    return _parent ? _parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
    Vector3 inParent = _parent ? _parent->InverseTransformPoint(worldPoint) : worldPoint;
    Vector3 unrotated = _localRotation.Inverse() * (inParent - _localPosition);
    // An axis scaled to zero has no inverse; it yields 0 rather than infinity or NaN.
    auto divide = [](float value, float scale) { return scale == 0 ? 0 : value / scale; };
    return {divide(unrotated.x, _localScale.x), divide(unrotated.y, _localScale.y),
            divide(unrotated.z, _localScale.z)};
}

void Transform::SetParent(Transform* parent, bool keepWorldPlacement) {
    // Starts at the new parent itself, so parenting to oneself is refused too. A cycle would make
    // the recursive methods endless, and checking first leaves the hierarchy untouched on a throw.
    for (Transform* ancestor = parent; ancestor != nullptr; ancestor = ancestor->_parent) {
        if (ancestor == this) {
            throw std::invalid_argument("a transform cannot become a child of its own subtree");
        }
    }
    // World values depend on the old parent, so they are read before the links change.
    Vector3 position = Position();
    Quaternion rotation = Rotation();
    Vector3 scale = LossyScale();
    if (_parent != nullptr) {
        std::erase(_parent->_children, this);
    }
    _parent = parent;
    if (parent != nullptr) {
        parent->_children.push_back(this);
        GetGameObject().GetScene().Adopt(GetGameObject(), parent->GetGameObject().GetScene());
    }
    if (keepWorldPlacement) {
        Vector3 parentScale = parent ? parent->LossyScale() : Vector3::One();
        auto divide = [](float value, float by) { return by == 0 ? 0 : value / by; };
        // World scale 6 under a parent scaled by 2 gives local scale 3.
        _localScale = {divide(scale.x, parentScale.x), divide(scale.y, parentScale.y),
                       divide(scale.z, parentScale.z)};
        _localRotation = parent ? parent->Rotation().Inverse() * rotation : rotation;
        _localPosition = parent ? parent->InverseTransformPoint(position) : position;
    }
    NotifyChanged();
    // Last, once links, scene and placement are settled.
    GetGameObject().RefreshSubtreeLifecycle();
}

Transform* Transform::Find(std::string_view name) const {
    auto found = std::find_if(_children.begin(), _children.end(), [&](Transform* child) {
        return child->GetGameObject().Name() == name;
    });
    return found == _children.end() ? nullptr : *found;
}

int Transform::SiblingIndex() const {
    if (_parent == nullptr) {
        return 0;
    }
    auto& siblings = _parent->_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetAsLastSibling() {
    if (_parent != nullptr) {
        std::erase(_parent->_children, this);
        _parent->_children.push_back(this);
    }
}

Transform& Transform::Root() {
    return _parent ? _parent->Root() : *this;
}

void Transform::SetWorldPoseFromPhysics(Vector3 position, Quaternion rotation) {
    // Written directly, because the setters would notify this object's own listener.
    _localPosition = _parent ? _parent->InverseTransformPoint(position) : position;
    _localRotation = _parent ? _parent->Rotation().Inverse() * rotation : rotation;
    NotifyChanged(_listener);
}

void Transform::NotifyChanged(const TransformListener* except) {
    if (_listener != nullptr && _listener != except) {
        _listener->OnTransformChanged();
    }
    for (Transform* child : _children) {
        // The exception is not passed down: children's listeners must still hear that their world
        // placement moved.
        child->NotifyChanged();
    }
}

}  // namespace frogjump::platform
