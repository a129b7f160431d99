#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Collider.h"

namespace frogjump::gameplay {

// One platform of the course. Landings compare contacts with its collider's object; the frog's
// aim and the camera use that collider's position.
class Stage : public platform::Component {
  public:
    platform::Ref<platform::Collider> collider;

    static constexpr auto Settings() { return std::tuple{&Stage::collider}; }
};

}  // namespace frogjump::gameplay
