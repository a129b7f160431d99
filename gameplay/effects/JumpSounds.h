#pragma once

#include <memory>

#include "gameplay/Frog.h"
#include "gameplay/InputManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/sound/AudioClip.h"

namespace frogjump::gameplay {

// The sounds of a jump, on the sound channel (its volume and mute): blips that climb in pitch
// while a jump is charged, a swoosh at take-off, a thud at each landing, a chime for each point
// and a long slide down for a fall. It only listens; nothing of the jump depends on it.
class JumpSounds : public platform::Component {
  public:
    // Real seconds between two blips of a charge.
    static constexpr float CHARGE_BLIP_SECONDS = 0.08f;
    // The last blip of a full charge sounds an octave above the first.
    static constexpr float FULL_CHARGE_PITCH = 2;

    platform::Ref<InputManager> input;

    static constexpr auto Settings() { return std::tuple{&JumpSounds::input}; }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void OnFrogJumpStart(platform::Object* sender, const Frog::JumpEventArgs* e);
    void OnFrogJumpSucceed(platform::Object* sender, const platform::EventArgs* e);
    void OnFrogJumpSame(platform::Object* sender, const platform::EventArgs* e);
    void OnFrogJumpFail(platform::Object* sender, const platform::EventArgs* e);
    static void Play(std::shared_ptr<const platform::AudioClip> clip, float pitch = 1);

    bool _charging = false;
    float _nextBlipTime = 0;
};

}  // namespace frogjump::gameplay
