/*
 * Listens to the frog's jump-start event for as long as the component lives and keeps the two
 * stages it names for others to poll; the flag turns true at the first jump and stays so.
 */
#pragma once

#include "gameplay/Frog.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace frogjump::gameplay {

// Records the stages of the last jump.
class JumpDetector : public platform::Component {
  public:
    bool DetectionEnabled() const { return _detectionEnabled; }
    Stage* From() const { return _from.Get(); }
    Stage* To() const { return _to.Get(); }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void OnJumpStart(platform::Object* sender, const Frog::JumpEventArgs* e);

    bool _detectionEnabled = false;
    platform::Ref<Stage> _from;
    platform::Ref<Stage> _to;
};

}  // namespace frogjump::gameplay
