#pragma once

#include "platform/engine/Component.h"

namespace frogjump::gameplay {

// The fall volume below the stages; it only reports what passes through its trigger.
class Ground : public platform::Component {
  protected:
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerStay(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;
};

}  // namespace frogjump::gameplay
