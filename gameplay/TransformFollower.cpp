#include "gameplay/TransformFollower.h"

#include "platform/math/Mathf.h"
#include "platform/services/Clock.h"

namespace frogjump::gameplay {

using namespace platform;

void TransformFollower::Update() {
    if (!target) {
        return;
    }
    Transform& transform = GetTransform();
    Vector3 own = transform.Position();
    Vector3 followed = target->Position();
    Vector3 goal{followX ? followed.x : own.x, followY ? followed.y : own.y,
                 followZ ? followed.z : own.z};
    if (isSmooth) {
        goal = SmoothDamp(own, goal, _currentVelocity, smoothTime, Time::DeltaTime());
    }
    // An unchanged position is not written, so a static collider on the object is not moved.
    if (goal != own) {
        transform.SetPosition(goal);
    }
}

}  // namespace frogjump::gameplay
