/*
 * Keeps a current and a next stage and moves both forward on each successful jump: the next
 * becomes current, then a randomly chosen template is copied and placed relative to it. Each spawn
 * is announced by an event, and static accessors read the pair through the live manager.
 */
#include "gameplay/StageManager.h"

#include <algorithm>

#include "gameplay/Frog.h"
#include "platform/engine/GameObject.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace frogjump::gameplay {

using namespace platform;

Stage* StageManager::CurrentStage() {
    return _instance != nullptr ? _instance->_currentStage.Get() : nullptr;
}

Stage* StageManager::NextStage() {
    return _instance != nullptr ? _instance->_nextStage.Get() : nullptr;
}

void StageManager::Start() {
    _instance = this;
    _currentStage = firstStage;
    bool missingTemplate = std::any_of(stagePrefabs.begin(), stagePrefabs.end(),
                                       [](const Ref<Stage>& stage) { return !stage; });
    // Leaving here also skips the subscription, so SpawnStage does not run with an empty list or a
    // null template.
    if (!firstStage || stagePrefabs.empty() || missingTemplate) {
        Log::Error(
            "StageManager: stagePrefabs must hold at least one stage template and firstStage "
            "must be set; no stage is spawned");
        return;
    }
    _nextStage = SpawnStage();
    Frog::JumpSucceed.Add(this, &StageManager::OnFrogJumpSucceed);
}

void StageManager::OnDestroy() {
    if (_instance == this) {
        _instance = nullptr;
    }
    Frog::JumpSucceed.Remove(this, &StageManager::OnFrogJumpSucceed);
}

void StageManager::OnFrogJumpSucceed(Object*, const EventArgs*) {
    // Must come before the spawn, which measures from the current stage.
    _currentStage = _nextStage;
    _nextStage = SpawnStage();
}

Stage* StageManager::SpawnStage() {
    RandomDirection();
    int index = Random::Range(0, static_cast<int>(stagePrefabs.size()));
    GameObject& copy = GameObject::Instantiate(stagePrefabs[index]->GetGameObject());
    float distance = Random::Range(minDistance, maxDistance);
    // From a stage at (2, 0, 0), direction +z and distance 3 give (2, 0, 3).
    copy.GetTransform().SetPosition(_currentStage->GetTransform().Position() +
                                    _direction * distance);
    Stage* stage = copy.GetComponent<Stage>();
    // Handlers run before the caller stores the result, so NextStage() does not yet return the new
    // stage; they must take it from the arguments.
    if (StageSpawn.HasHandlers()) {
        StageSpawnEventArgs args;
        args.stage = stage;
        args.currentStage = _currentStage;
        StageSpawn.Raise(this, &args);
    }
    return stage;
}

void StageManager::RandomDirection() {
    _direction = Random::Range(0, 2) == 1 ? Vector3{0, 0, 1} : Vector3{1, 0, 0};
}

}  // namespace frogjump::gameplay
