#pragma once

#include <memory>

#include "platform/sound/AudioClip.h"

namespace frogjump::audio {

// The background music: an eight-bar lullaby loop in F major, written for this game as a note
// list and rendered in code. Rendered once and shared.
std::shared_ptr<const platform::AudioClip> AlohaOe();

}  // namespace frogjump::audio
