/*
 * Drives a component through its lifecycle from a few flags. Attaching, enabling, activating and
 * destroying all lead to RefreshLifecycle, which compares the wanted state with _live and makes
 * the calls for the difference. Start is only queued there; the runtime later calls RunStart,
 * which enters the component in the update list.
 */
#include "platform/engine/Component.h"

#include "platform/async/Routine.h"
#include "platform/async/RoutineScheduler.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"

namespace frogjump::platform {

Transform& Component::GetTransform() const {
    return _gameObject->GetTransform();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) {
        return;
    }
    _enabled = enabled;
    RefreshLifecycle();
}

void Component::StartRoutine(Routine routine) {
    Runtime& runtime = Runtime::Current();
    runtime.GetRoutines().Start(*this, routine.Release(), runtime.FrameCount());
}

void Component::StopAllRoutines() {
    if (Runtime::Exists()) {
        Runtime::Current().GetRoutines().StopAll(*this);
    }
}

void Component::Update() {
    _wantsUpdate = false;
}

void Component::RefreshLifecycle() {
    bool objectLive = !_destroyed && _gameObject->IsRunning() && _gameObject->IsActiveInHierarchy();
    if (objectLive && !_awoken) {
        // Set before the call, so a refresh triggered from inside Awake does not run it again.
        _awoken = true;
        Awake();
        // Awake may have deactivated or destroyed its own object.
        objectLive = !_destroyed && _gameObject->IsActiveInHierarchy();
    }
    bool live = objectLive && _awoken && _enabled;
    if (live == _live) {
        return;
    }
    // Stored before the callbacks: if OnEnable disables the component, the nested refresh sees it
    // live, runs OnDisable, and the check below then queues no Start.
    _live = live;
    if (live) {
        OnEnable();
        if (!_started && _live) {
            Runtime::Current().QueueStart(*this);
        }
    } else {
        StopAllRoutines();
        OnDisable();
    }
}

void Component::RunStart() {
    // A component enabled twice before the start phase is queued twice; the second run ends here.
    // One that is disabled by now is queued again when it is next enabled.
    if (_started || !_live) {
        return;
    }
    _started = true;
    Start();
    if (_wantsUpdate) {
        Runtime::Current().AddUpdatable(*this);
    }
}

bool Component::RunUpdate() {
    if (_live) {
        Update();
    }
    // A disabled component still answers true here, so it keeps its place in the update list.
    return _wantsUpdate;
}

void Component::RunDestroy() {
    if (_destroyed) {
        return;
    }
    // With this flag set the refresh finds the component no longer live, which puts OnDisable
    // before OnDestroy.
    _destroyed = true;
    RefreshLifecycle();
    if (_awoken) {
        OnDestroy();
    }
}

}  // namespace frogjump::platform
