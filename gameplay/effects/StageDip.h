#pragma once

#include <vector>

#include "gameplay/Frog.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace frogjump::gameplay {

// Makes a landing felt: the stage landed on gives a little under the frog and springs back. Only
// looks move: the children of the stage's collider object (its drawn box) and of the frog (its
// drawn body), never the colliders, so the physics and the landing rules see nothing of it.
class StageDip : public platform::Component {
  public:
    static constexpr float DEPTH = 0.1f;
    static constexpr float SECONDS = 0.25f;

    // Rides the dip: the frog, whose look goes down with the stage.
    platform::Ref<platform::GameObject> rider;

    static constexpr auto Settings() { return std::tuple{&StageDip::rider}; }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    struct Look {
        platform::Ref<platform::GameObject> object;
        platform::Vector3 rest;
    };

    void OnFrogLanded(platform::Object* sender, const platform::EventArgs* e);
    void OnFrogJumpStart(platform::Object* sender, const Frog::JumpEventArgs* e);
    void AddLooksOf(platform::GameObject& object);
    // Puts every look of the dip in progress back where it rests.
    void Settle();

    std::vector<Look> _looks;
    float _startTime = 0;
};

}  // namespace frogjump::gameplay
