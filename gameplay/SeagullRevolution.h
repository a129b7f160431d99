#pragma once

#include <map>
#include <vector>

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace frogjump::gameplay {

// Shows a flock of birds one after another, two seconds apart, and keeps each turning about
// its own vertical axis, each a little faster than the one before.
class SeagullRevolution : public platform::Component {
  public:
    std::vector<platform::Ref<platform::GameObject>> targets;

    static constexpr auto Settings() { return std::tuple{&SeagullRevolution::targets}; }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    // Stops as soon as the component is gone.
    static platform::Task<> ShowBirds(platform::Ref<SeagullRevolution> self);

    float _rotaionStep = 0.01f;
    int _millisecondsActiveInterval = 2000;
    std::map<const platform::GameObject*, platform::Vector3> originalRotaionY;
};

}  // namespace frogjump::gameplay
