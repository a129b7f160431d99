#include "gameplay/effects/JumpSounds.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioManager.h"
#include "audio/SoundEffects.h"
#include "platform/services/Clock.h"

namespace frogjump::gameplay {

using namespace platform;

namespace {

// Rising by semitones from 1 with no charge to the full charge's pitch, so that a hold climbs a
// scale; whole semitones also keep the front end to a few resampled copies of the blip.
float ChargeBlipPitch(float charge, float maxCharge) {
    constexpr float STEPS = 12;
    float fraction = maxCharge > 0 ? std::clamp(charge / maxCharge, 0.0f, 1.0f) : 1.0f;
    return std::pow(JumpSounds::FULL_CHARGE_PITCH, std::round(fraction * STEPS) / STEPS);
}

}  // namespace

void JumpSounds::Start() {
    Frog::JumpStart.Add(this, &JumpSounds::OnFrogJumpStart);
    Frog::JumpSucceed.Add(this, &JumpSounds::OnFrogJumpSucceed);
    Frog::JumpSame.Add(this, &JumpSounds::OnFrogJumpSame);
    Frog::JumpFail.Add(this, &JumpSounds::OnFrogJumpFail);
}

void JumpSounds::OnDestroy() {
    Frog::JumpStart.Remove(this, &JumpSounds::OnFrogJumpStart);
    Frog::JumpSucceed.Remove(this, &JumpSounds::OnFrogJumpSucceed);
    Frog::JumpSame.Remove(this, &JumpSounds::OnFrogJumpSame);
    Frog::JumpFail.Remove(this, &JumpSounds::OnFrogJumpFail);
}

void JumpSounds::Update() {
    bool charging = input && input->IsCharging();
    float now = Time::Now();
    if (charging && !_charging) {
        _nextBlipTime = now;
    }
    _charging = charging;
    if (charging && now >= _nextBlipTime) {
        Play(audio::ChargeSound(), ChargeBlipPitch(input->Charge(), input->maxChannelTime));
        _nextBlipTime = now + CHARGE_BLIP_SECONDS;
    }
}

void JumpSounds::OnFrogJumpStart(Object*, const Frog::JumpEventArgs*) {
    Play(audio::TakeOffSound());
}

void JumpSounds::OnFrogJumpSucceed(Object*, const EventArgs*) {
    Play(audio::LandingSound());
    Play(audio::ScoreSound());
}

void JumpSounds::OnFrogJumpSame(Object*, const EventArgs*) {
    Play(audio::LandingSound());
}

void JumpSounds::OnFrogJumpFail(Object*, const EventArgs*) {
    Play(audio::FallSound());
}

void JumpSounds::Play(std::shared_ptr<const AudioClip> clip, float pitch) {
    // Scenes without the audio singletons (tests of the course alone) play silently.
    if (audio::AudioManager* manager = audio::AudioManager::instance()) {
        manager->PlaySound(std::move(clip), pitch);
    }
}

}  // namespace frogjump::gameplay
