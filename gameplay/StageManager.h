#pragma once

#include <vector>

#include "gameplay/Stage.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/events/Event.h"
#include "platform/math/Vector3.h"

namespace frogjump::gameplay {

// Lays out the course one stage at a time: at the start it spawns the first next stage, and
// every successful landing makes the landed-on stage current and spawns the one after it, a
// random distance away along +x or +z. Spawned stages stay until the scene goes.
class StageManager : public platform::Component {
  public:
    struct StageSpawnEventArgs : platform::EventArgs {
        platform::Ref<Stage> stage;
        // The stage the new one was measured from.
        platform::Ref<Stage> currentStage;
    };

    // Raised for every spawned stage with a StageSpawnEventArgs; the sender is the manager.
    static inline platform::Event<platform::Object*, const platform::EventArgs*> StageSpawn;

    platform::Ref<Stage> firstStage;
    std::vector<platform::Ref<Stage>> stagePrefabs;
    float minDistance = 2;
    float maxDistance = 5;

    static constexpr auto Settings() {
        return std::tuple{&StageManager::firstStage, &StageManager::stagePrefabs,
                          &StageManager::minDistance, &StageManager::maxDistance};
    }

    // The stage the frog stands on and the one to jump to; none while no manager is live.
    static Stage* CurrentStage();
    static Stage* NextStage();

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void OnFrogJumpSucceed(platform::Object* sender, const platform::EventArgs* e);
    Stage* SpawnStage();
    void RandomDirection();

    static inline StageManager* _instance = nullptr;
    platform::Ref<Stage> _currentStage;
    platform::Ref<Stage> _nextStage;
    platform::Vector3 _direction{1, 0, 0};
};

}  // namespace frogjump::gameplay
