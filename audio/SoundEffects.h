#pragma once

#include <memory>

#include "platform/sound/AudioClip.h"

namespace frogjump::audio {

// The short sounds of a jump, synthesized in code and rendered once, on first use.

// A soft blip, played over and over at a rising pitch while a jump is charged.
std::shared_ptr<const platform::AudioClip> ChargeSound();
// An upward swoosh as the frog leaves the stage.
std::shared_ptr<const platform::AudioClip> TakeOffSound();
// A low thud as the frog lands on a stage.
std::shared_ptr<const platform::AudioClip> LandingSound();
// A long sliding fall in pitch as the frog drops off the course.
std::shared_ptr<const platform::AudioClip> FallSound();
// A bright two-note chime for a point scored.
std::shared_ptr<const platform::AudioClip> ScoreSound();

}  // namespace frogjump::audio
