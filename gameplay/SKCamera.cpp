/*
 * Turns stage-spawn events into a camera goal and moves the camera a damped step towards it on
 * each Update. The handler and SetTarget only store the goal and smoothing time; Update alone
 * writes the position, and the velocity kept between frames joins one step to the next.
 */
#include "gameplay/SKCamera.h"

#include "gameplay/StageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/services/Clock.h"

namespace frogjump::gameplay {

using namespace platform;

void SKCamera::Start() {
    StageManager::StageSpawn.Add(this, &SKCamera::StageManager_StageSpawn);
}

void SKCamera::OnDestroy() {
    StageManager::StageSpawn.Remove(this, &SKCamera::StageManager_StageSpawn);
}

// The target is taken as the final camera position: unlike the spawn handler, this does not add
// `offset`.
void SKCamera::SetTarget(Vector3 target, float duration) {
    _currentTarget = target;
    _smoothTime = duration;
}

void SKCamera::StageManager_StageSpawn(Object*, const EventArgs* e) {
    const auto& spawn = static_cast<const StageManager::StageSpawnEventArgs&>(*e);
    if (!spawn.stage || !spawn.currentStage || !spawn.stage->collider ||
        !spawn.currentStage->collider) {
        return;
    }
    // With colliders at x = 0 and x = 4 the midpoint is x = 2, and an x offset of -4 puts the goal
    // at x = -2.
    Vector3 next = spawn.stage->collider->GetTransform().Position();
    Vector3 current = spawn.currentStage->collider->GetTransform().Position();
    // The velocity carries over, so a glide under way bends smoothly towards the new target.
    _currentTarget = Vector3::Lerp(current, next, 0.5f) + offset;
    _smoothTime = 0.5f;
}

void SKCamera::Update() {
    Transform& transform = GetTransform();
    transform.SetPosition(SmoothDamp(transform.Position(), _currentTarget, _currentVelocity,
                                     _smoothTime, Time::DeltaTime()));
}

}  // namespace frogjump::gameplay
