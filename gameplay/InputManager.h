#pragma once

#include "gameplay/Frog.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace frogjump::gameplay {

// The one-button control: holding the primary pointer charges a jump (twice real time) and
// squashes the frog; releasing makes it jump. Input is off from the release until the frog has
// landed again, and for good once it has fallen.
class InputManager : public platform::Component {
  public:
    platform::Ref<Frog> frog;
    float minChannelTime = 0.2f;
    float maxChannelTime = 2;

    static constexpr auto Settings() {
        return std::tuple{&InputManager::frog, &InputManager::minChannelTime,
                          &InputManager::maxChannelTime};
    }

    // What the charge effects show and play: whether a seen press is being held while input is
    // on, and the charge it has built, up to maxChannelTime.
    bool IsCharging() const { return _enableInput && _isHold; }
    float Charge() const;

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void OnFrogJumpSucceed(platform::Object* sender, const platform::EventArgs* e);
    void OnFrogCollisionExit(platform::Object* sender, const Frog::JumpEventArgs* e);
    void OnFrogJumpFail(platform::Object* sender, const platform::EventArgs* e);
    void Squash(float charge);
    void Release(float charge);

    bool _enableInput = true;
    float _startTime = 0;
    bool _isHold = false;
};

}  // namespace frogjump::gameplay
